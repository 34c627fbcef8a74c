#pragma once
// The real keyboard: asks the window whether a key is down.
#include "physics/KeyPoller.h"

struct GLFWwindow;

class GlfwKeyPoller : public KeyPoller {
public:
    explicit GlfwKeyPoller(GLFWwindow* window) : window_(window) {}
    bool isPressed(int key) const override;

private:
    GLFWwindow* window_;
};
