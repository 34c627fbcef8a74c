#pragma once
// A hidden window with a current OpenGL 3.3 core context for the benchmarks, on the X display
// (Xvfb on a machine without one).
#include <GLFW/glfw3.h>
#include <glad/gl.h>

// Null when the window library, the window or the GL functions are not available.
inline GLFWwindow* openHiddenGlContext(int width, int height, const char* title) {
    if (glfwInit() != GLFW_TRUE) {
        return nullptr;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    return gladLoadGL(glfwGetProcAddress) != 0 ? window : nullptr;
}
