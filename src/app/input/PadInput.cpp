/*
 * Turns a gamepad's state into keyboard keys it holds. Buttons map to keys chosen by the game's
 * outcome, and the left stick maps to up to two walk keys. Each update compares the wanted set
 * with the keys held before and sends press and release events for the changes, except for keys
 * that are only held. padLook turns the right stick into a look offset scaled by the frame time.
 */
#include "app/input/PadInput.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr int kNone = 0;
constexpr float kDiagonalShare = 0.38268343f; // sin(22.5 degrees): half of one 45-degree sector

// A column of kNone leaves the button without a key in that phase, as with B while playing.
struct Binding {
    int button;
    int whilePlaying;
    int afterOutcome;
};

constexpr Binding kBindings[] = {
    {GLFW_GAMEPAD_BUTTON_A, GLFW_KEY_SPACE, GLFW_KEY_ENTER},
    {GLFW_GAMEPAD_BUTTON_B, kNone, GLFW_KEY_X},
    {GLFW_GAMEPAD_BUTTON_Y, GLFW_KEY_1, GLFW_KEY_1},
    {GLFW_GAMEPAD_BUTTON_START, GLFW_KEY_2, GLFW_KEY_ENTER},
    {GLFW_GAMEPAD_BUTTON_BACK, GLFW_KEY_F2, GLFW_KEY_F2},
    {GLFW_GAMEPAD_BUTTON_LEFT_BUMPER, GLFW_KEY_SLASH, GLFW_KEY_SLASH},
    {GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER, GLFW_KEY_RIGHT_BRACKET, GLFW_KEY_RIGHT_BRACKET},
    {GLFW_GAMEPAD_BUTTON_DPAD_UP, GLFW_KEY_UP, GLFW_KEY_UP},
    {GLFW_GAMEPAD_BUTTON_DPAD_DOWN, GLFW_KEY_DOWN, GLFW_KEY_DOWN},
    {GLFW_GAMEPAD_BUTTON_DPAD_LEFT, GLFW_KEY_LEFT, GLFW_KEY_LEFT},
    {GLFW_GAMEPAD_BUTTON_DPAD_RIGHT, GLFW_KEY_RIGHT, GLFW_KEY_RIGHT},
};

// For these keys, update changes the held set but sends no event.
bool onlyPolled(int key) {
    switch (key) {
    case GLFW_KEY_W:
    case GLFW_KEY_A:
    case GLFW_KEY_S:
    case GLFW_KEY_D:
    case GLFW_KEY_UP:
    case GLFW_KEY_DOWN:
    case GLFW_KEY_LEFT:
    case GLFW_KEY_RIGHT:
    case GLFW_KEY_SPACE:
        return true;
    default:
        return false;
    }
}

int keyFor(int button, Outcome outcome) {
    for (const Binding& b : kBindings) {
        if (b.button == button) {
            return outcome == Outcome::Playing ? b.whilePlaying : b.afterOutcome;
        }
    }
    return kNone;
}
} // namespace

std::set<int> stickKeys(float x, float y, float deadZone) {
    const float length = std::sqrt(x * x + y * y);
    std::set<int> keys;
    // Written as a negation, so a NaN length also gives no keys.
    if (!(length >= deadZone)) {
        return keys;
    }
    // An axis counts once it exceeds sin 22.5° of the length. Example: (0.5, -0.5) has length
    // 0.707 and share 0.271, giving W and D. (0.2, -0.9) has length 0.922 and share 0.353, giving
    // W alone.
    const float share = length * kDiagonalShare;
    if (-y > share) {
        keys.insert(GLFW_KEY_W);
    } else if (y > share) {
        keys.insert(GLFW_KEY_S);
    }
    if (-x > share) {
        keys.insert(GLFW_KEY_A);
    } else if (x > share) {
        keys.insert(GLFW_KEY_D);
    }
    return keys;
}

glm::vec2 padLook(const PadState& pad, float deltaTime, const PadTuning& tuning) {
    const glm::vec2 stick(pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_X], pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_Y]);
    const float length = std::sqrt(stick.x * stick.x + stick.y * stick.y);
    // Capped at 0.95, so the rescaling below never divides by zero or by a negative number.
    const float deadZone = std::min(kLookDeadZone * tuning.deadZoneScale, 0.95f);
    if (!(length > deadZone)) {
        return glm::vec2(0.0f);
    }
    // Rescales so the turn starts from zero at the dead zone's edge. With a dead zone of 0.2, a
    // length of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5.
    const float deflection = std::min((length - deadZone) / (1.0f - deadZone), 1.0f);
    const glm::vec2 turn = stick / length * deflection * tuning.lookRate * deltaTime;
    // Stick y grows downwards: pushing up looks up, unless the player inverted it.
    return glm::vec2(turn.x, tuning.invertY ? turn.y : -turn.y);
}

void PadInput::update(const PadState* pad, Outcome outcome, const KeySink& sink) {
    std::set<int> wanted;
    for (int b = 0; b < kPadButtons; ++b) {
        const bool down = pad != nullptr && pad->buttons[b];
        // The key is fixed at the press and stays latched through a change of outcome until the
        // button is let go. With no pad, every button counts as up, so all of its keys are
        // released.
        if (down && !down_[b]) {
            latched_[b] = keyFor(b, outcome);
        } else if (!down) {
            latched_[b] = kNone;
        }
        down_[b] = down;
        if (latched_[b] != kNone) {
            wanted.insert(latched_[b]);
        }
    }
    if (pad != nullptr) {
        const std::set<int> walk = stickKeys(pad->axes[GLFW_GAMEPAD_AXIS_LEFT_X],
                                             pad->axes[GLFW_GAMEPAD_AXIS_LEFT_Y], walkDeadZone);
        wanted.insert(walk.begin(), walk.end());
    }

    // Both lists come from sorted sets. Two buttons on one key, such as A and Start after an
    // outcome, give one press, and no release until both are up.
    std::vector<int> released;
    std::set_difference(held_.begin(), held_.end(), wanted.begin(), wanted.end(),
                        std::back_inserter(released));
    std::vector<int> pressed;
    std::set_difference(wanted.begin(), wanted.end(), held_.begin(), held_.end(),
                        std::back_inserter(pressed));
    for (int key : released) {
        held_.erase(key);
        if (!onlyPolled(key)) {
            sink(key, GLFW_RELEASE);
        }
    }
    for (int key : pressed) {
        held_.insert(key);
        if (!onlyPolled(key)) {
            sink(key, GLFW_PRESS);
        }
    }
}
