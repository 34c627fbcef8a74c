#pragma once
// GLFW callbacks: each finds the game's InputState through the window's user pointer and hands the
// event to the pure input handling.
struct GLFWwindow;

// The GL state every scene draw relies on: depth testing, blending, multisampling. The window sets
// it when it opens; a game drawing into a context it did not open sets it through this.
void enableSceneDrawing();

void onFramebufferSize(GLFWwindow* window, int width, int height);
void onCursorPos(GLFWwindow* window, double xpos, double ypos);
void onScroll(GLFWwindow* window, double xoffset, double yoffset);
void onKey(GLFWwindow* window, int key, int scancode, int action, int mods);
void onMouseButton(GLFWwindow* window, int button, int action, int mods);
void onWindowFocus(GLFWwindow* window, int focused);
// The first connected gamepad, read once a frame after the window's events.
void pollGamepad(GLFWwindow* window, float deltaTime);
