/*
 * Opens a hidden window with an OpenGL 3.3 core context, makes it current and loads the GL
 * functions through glad. A failure at any step undoes what was already done and returns null.
 */
#include "HiddenGlContext.h"

#include <GLFW/glfw3.h>
#include <glad/gl.h>

GLFWwindow* openHiddenGlContext(int width, int height, const char* title, int samples) {
    if (glfwInit() != GLFW_TRUE) {
        return nullptr;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_SAMPLES, samples);
    GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (window == nullptr) {
        glfwTerminate();
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    // glad can only load functions once a context is current, hence this order.
    if (gladLoadGL(glfwGetProcAddress) == 0) {
        glfwDestroyWindow(window);
        glfwTerminate();
        return nullptr;
    }
    return window;
}
