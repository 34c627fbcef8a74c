#include "support/GlContext.h"

#include <GLFW/glfw3.h>
#include <glad/gl.h>

GLFWwindow* sharedGlWindow() {
    static GLFWwindow* window = [] () -> GLFWwindow* {
        if (glfwInit() != GLFW_TRUE) {
            return nullptr;
        }
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        GLFWwindow* w = glfwCreateWindow(320, 180, "oskra-test", nullptr, nullptr);
        if (w == nullptr) {
            return nullptr;
        }
        glfwMakeContextCurrent(w);
        if (gladLoadGL(glfwGetProcAddress) == 0) {
            return nullptr;
        }
        return w;
    }();
    return window;
}

void GlTest::SetUp() {
    ASSERT_NE(sharedGlWindow(), nullptr)
        << "no OpenGL 3.3 context: run the GL tests under xvfb-run";
    while (glGetError() != GL_NO_ERROR) {
    }
}
