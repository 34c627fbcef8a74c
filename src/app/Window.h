#pragma once
// GLFW callbacks: each finds the game's InputState through the window's user pointer and hands the
// event to the pure input handling.
struct GLFWwindow;

void onFramebufferSize(GLFWwindow* window, int width, int height);
void onCursorPos(GLFWwindow* window, double xpos, double ypos);
void onScroll(GLFWwindow* window, double xoffset, double yoffset);
void onKey(GLFWwindow* window, int key, int scancode, int action, int mods);
void onMouseButton(GLFWwindow* window, int button, int action, int mods);
