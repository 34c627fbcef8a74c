#pragma once
// The one way game logic asks whether a key is down. The window supplies the real keyboard;
// tests and scripted playthroughs supply their own.
struct GLFWwindow;

class KeyPoller {
public:
    virtual ~KeyPoller() = default;
    virtual bool isPressed(int key) const = 0;
};

class GlfwKeyPoller : public KeyPoller {
public:
    explicit GlfwKeyPoller(GLFWwindow* window) : window_(window) {}
    bool isPressed(int key) const override;

private:
    GLFWwindow* window_;
};
