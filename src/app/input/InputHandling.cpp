#include "app/input/InputHandling.h"

#include "app/input/HoldToWalk.h"
#include "app/input/InputState.h"
#include "app/input/PadInput.h"
#include "app/options/ChangedChoices.h"
#include "physics/GameStatus.h"
#include "physics/KeyPoller.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"
#include "physics/step/StepClock.h"

#include <GLFW/glfw3.h>
#include <ostream>

namespace {
bool playing(const InputState& input) {
    return input.status == nullptr || input.status->outcome == Outcome::Playing;
}

bool frozen(const InputState& input) {
    return input.status != nullptr && input.status->frozen;
}

// Mouse look and the pad's look share this: same pitch limits, same free-camera rule.
void look(InputState& input, float xoffset, float yoffset) {
    if (input.camera == nullptr) {
        return;
    }
    if (input.freeCamera) {
        // Keep the flying eye where it is instead of snapping back to the cub.
        input.camera->freeLook = true;
    }
    input.camera->processMouseMovement(xoffset, yoffset);
}

void toggleWhileHeld(const KeyPoller& keys, int key, bool& flag) {
    if (keys.isPressed(key)) {
        flag = !flag;
    }
}
} // namespace

void handleKey(InputState& input, int key, int action, const KeyPoller& keys,
               WindowControl& window) {
    // Full screen, vertical sync, mute and the volume are the player's choices, saved as changed.
    const ChoiceChange change(input.options);
    if (key == GLFW_KEY_F1 && action == GLFW_PRESS) {
        Settings& o = input.options;
        o.fullscreen = !o.fullscreen;
        window.setFullscreen(o.fullscreen, o.width, o.height);
        forgetPointer(input);
    } else if (key == GLFW_KEY_F2 && action == GLFW_PRESS) {
        input.restartRequested = true;
    } else if (key == GLFW_KEY_F3 && action == GLFW_PRESS) {
        input.showFrameTimes = !input.showFrameTimes;
    }

    toggleWhileHeld(keys, GLFW_KEY_F6, input.showNormalCube);
    toggleWhileHeld(keys, GLFW_KEY_F7, input.vsync);
    toggleWhileHeld(keys, GLFW_KEY_F8, input.cullingOff);
    toggleWhileHeld(keys, GLFW_KEY_F9, input.showAll);
    toggleWhileHeld(keys, GLFW_KEY_F10, input.wireframe);
    toggleWhileHeld(keys, GLFW_KEY_F11, input.freeCamera);

    if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS) {
        // A player who chose it pauses with Escape (and quits from the menu); a board still
        // quits, as it has no menu.
        if (input.options.escapeOpensMenu && input.status != nullptr &&
            input.status->outcome == Outcome::Playing) {
            input.status->frozen = !input.status->frozen;
        } else {
            window.requestClose();
        }
    }

    if (keys.isPressed(GLFW_KEY_1) && playing(input) && input.player != nullptr) {
        input.player->showHazards = true;
    }
    if (keys.isPressed(GLFW_KEY_2) && playing(input) && input.status != nullptr) {
        input.status->frozen = !input.status->frozen;
    }
    if (keys.isPressed(GLFW_KEY_X) && !playing(input)) {
        window.requestClose();
    }
    if ((keys.isPressed(GLFW_KEY_ENTER) || keys.isPressed(GLFW_KEY_KP_ENTER)) && !playing(input)) {
        input.restartRequested = true;
    }
    toggleWhileHeld(keys, GLFW_KEY_M, input.muted);
    // Single-precision steps tested before stepping: from 0.1 the top is 1.0000001.
    if (keys.isPressed(GLFW_KEY_RIGHT_BRACKET) || keys.isPressed(GLFW_KEY_KP_ADD)) {
        if (input.volume < 1.0f) {
            input.volume += 0.05f;
        }
    }
    if (keys.isPressed(GLFW_KEY_SLASH) || keys.isPressed(GLFW_KEY_KP_SUBTRACT)) {
        if (input.volume > 0.0f) {
            input.volume -= 0.05f;
        }
    }
    // Last, so a key that paused the game has stopped the walk before anything else can resume.
    holdToWalkKey(input, key, action);
}

void handleCursor(InputState& input, double xpos, double ypos) {
    if (frozen(input)) {
        return;
    }
    if (input.firstMouse) {
        input.firstMouse = false;
        input.lastX = static_cast<float>(xpos);
        input.lastY = static_cast<float>(ypos);
    }
    // Screen y grows downward; the player's sensitivity and inversion apply to the mouse alone.
    const Settings& o = input.options;
    const float xoffset = static_cast<float>(xpos - input.lastX) * o.mouseSensitivity;
    const float yoffset = static_cast<float>(input.lastY - ypos) * (o.invertMouseY ? -1.0f : 1.0f) *
                          o.mouseSensitivity;
    input.lastX = static_cast<float>(xpos);
    input.lastY = static_cast<float>(ypos);
    look(input, xoffset, yoffset);
}

void forgetPointer(InputState& input) {
    input.firstMouse = true;
}

void handleFocus(InputState& input) {
    forgetPointer(input);
}

void handlePad(InputState& input, const PadPoller& pad, const KeyPoller& keyboard,
               WindowControl& window, float deltaTime) {
    PadState state;
    const bool connected = pad.poll(state);
    const Outcome outcome = input.status != nullptr ? input.status->outcome : Outcome::Playing;
    const KeysAndPad keys(keyboard, input.pad);
    input.pad.walkDeadZone = kWalkDeadZone * input.options.pad.deadZoneScale;
    input.pad.update(connected ? &state : nullptr, outcome,
                     [&](int key, int action) { handleKey(input, key, action, keys, window); });
    if (!connected || frozen(input) || input.camera == nullptr) {
        return;
    }
    // A hitch turns the view no further than it lets the cub walk.
    const glm::vec2 turn = padLook(state, boundedFrameTime(deltaTime), input.options.pad);
    const float degreesPerOffset = input.camera->mouseSensitivity;
    if ((turn.x != 0.0f || turn.y != 0.0f) && degreesPerOffset > 0.0f) {
        look(input, turn.x / degreesPerOffset, turn.y / degreesPerOffset);
    }
}

void handleScroll(InputState& input, double yoffset) {
    if (frozen(input) || input.camera == nullptr) {
        return;
    }
    input.camera->scrollZoom(static_cast<float>(yoffset));
}

bool handleMouseButton(InputState& input, int button, int action, std::ostream& out) {
    if (button != GLFW_MOUSE_BUTTON_RIGHT || action != GLFW_PRESS) {
        return false;
    }
    input.cursorFree = !input.cursorFree;
    forgetPointer(input);
    out << (input.cursorFree ? "cursor true" : "cursor false") << std::endl;
    return true;
}
