/*
 * Copies the first joystick GLFW reports as a gamepad into a PadState, checking joystick ids from
 * first to last on each poll; axes are copied as they are and buttons become true or false.
 */
#include "app/input/PadPoller.h"

#include <GLFW/glfw3.h>

// These keep PadState's arrays exactly as long as GLFW's, so the copy loops below index both
// within range.
static_assert(kPadAxes == GLFW_GAMEPAD_AXIS_LAST + 1);
static_assert(kPadButtons == GLFW_GAMEPAD_BUTTON_LAST + 1);

bool GlfwPadPoller::poll(PadState& state) const {
    for (int jid = GLFW_JOYSTICK_1; jid <= GLFW_JOYSTICK_LAST; ++jid) {
        GLFWgamepadstate pad;
        if (glfwJoystickIsGamepad(jid) == GLFW_TRUE &&
            glfwGetGamepadState(jid, &pad) == GLFW_TRUE) {
            for (int a = 0; a < kPadAxes; ++a) {
                state.axes[a] = pad.axes[a];
            }
            for (int b = 0; b < kPadButtons; ++b) {
                state.buttons[b] = pad.buttons[b] == GLFW_PRESS;
            }
            return true;
        }
    }
    return false;
}
