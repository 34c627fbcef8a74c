/*
 * Keeps the hold-to-walk flag in InputState. Key events toggle or clear it, and the per-frame
 * check clears it when play stops or the assist is off. HoldToWalkKeys reads the flag back as the
 * forward keys' held state.
 */
#include "app/input/HoldToWalk.h"

#include "app/input/InputState.h"
#include "physics/GameStatus.h"

#include <GLFW/glfw3.h>

namespace {
// With no game status attached, play counts as going on.
bool playGoesOn(const InputState& input) {
    return input.status == nullptr ||
           (input.status->outcome == Outcome::Playing && !input.status->frozen);
}

bool isForward(int key) {
    return key == GLFW_KEY_W || key == GLFW_KEY_UP;
}
} // namespace

void holdToWalkKey(InputState& input, int key, int action) {
    if (!playGoesOn(input)) {
        input.walkingOn = false;
        return;
    }
    // Only a press toggles; key repeats and releases leave walking as it is.
    if (!input.options.assist.holdToWalk || action != GLFW_PRESS) {
        return;
    }
    if (isForward(key)) {
        input.walkingOn = !input.walkingOn;
    } else if (key == GLFW_KEY_S || key == GLFW_KEY_DOWN) {
        input.walkingOn = false;
    }
}

void holdToWalkFrame(InputState& input) {
    if (!input.options.assist.holdToWalk || !playGoesOn(input)) {
        input.walkingOn = false;
    }
}

bool HoldToWalkKeys::isPressed(int key) const {
    if (input_.options.assist.holdToWalk && isForward(key)) {
        return input_.walkingOn;
    }
    return keys_.isPressed(key);
}
