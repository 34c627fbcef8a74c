/*
 * A key is down only with a window attached and GLFW reporting it pressed.
 */
#include "app/input/GlfwKeyPoller.h"

#include <GLFW/glfw3.h>

bool GlfwKeyPoller::isPressed(int key) const {
    return window_ != nullptr && glfwGetKey(window_, key) == GLFW_PRESS;
}
