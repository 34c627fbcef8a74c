/*
 * Latches whether any walk key and the jump key have been pressed, and counts the seconds shown.
 * It starts a fade once both are done or kHintSeconds have passed, and opacity maps the fade's
 * progress from 1 to 0. hintText builds the two lines from the bindings in force.
 */
#include "app/rules/FirstHints.h"

#include "app/input/KeyBindings.h"
#include "app/input/KeyNames.h"

#include <GLFW/glfw3.h>
#include <algorithm>

void FirstHints::update(const KeyPoller& keys, float deltaTime) {
    const float dt = std::max(deltaTime, 0.0f);
    for (int key : {GLFW_KEY_W, GLFW_KEY_A, GLFW_KEY_S, GLFW_KEY_D, GLFW_KEY_UP, GLFW_KEY_DOWN,
                    GLFW_KEY_LEFT, GLFW_KEY_RIGHT}) {
        // Once set, the flags stay set, so a key pressed for a single frame counts.
        walked_ = walked_ || keys.isPressed(key);
    }
    jumped_ = jumped_ || keys.isPressed(GLFW_KEY_SPACE);
    shown_ += dt;
    // A fade once started only advances: 0.75 s in, opacity is 1 - 0.75 / 1.5 = 0.5.
    if (fading_ >= 0.0f) {
        fading_ += dt;
    } else if ((walked_ && jumped_) || shown_ >= kHintSeconds) {
        fading_ = 0.0f;
    }
}

float FirstHints::opacity(bool enabled) const {
    if (!enabled) {
        return 0.0f;
    }
    if (fading_ < 0.0f) {
        return 1.0f;
    }
    return std::clamp(1.0f - fading_ / kHintFadeSeconds, 0.0f, 1.0f);
}

std::string hintText(const KeyBindings& keys, bool escapeOpensMenu) {
    auto key = [&](KeyAction action) { return keyLabel(keys.keyFor(action)); };
    return "Find your mother at the top of the mine: follow the glowing studs.    " +
           key(KeyAction::ShowHazards) + " or Y: show hidden hazards\n" +
           key(KeyAction::WalkForward) + " " + key(KeyAction::WalkLeft) + " " +
           key(KeyAction::WalkBack) + " " + key(KeyAction::WalkRight) +
           " or left stick: walk    Mouse or right stick: look    " + key(KeyAction::Jump) +
           " or A: jump    " + key(KeyAction::Pause) + " or Start: menu    " +
           key(KeyAction::Quit) + (escapeOpensMenu ? ": menu (Quit is in it)" : ": quit");
}
