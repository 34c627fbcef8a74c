#include "support/GlContext.h"

#include "HiddenGlContext.h"

#include <GLFW/glfw3.h>
#include <cstdio>
#include <glad/gl.h>

namespace {
void reportGlfwError(int code, const char* description) {
    std::fprintf(stderr, "GLFW error %d: %s\n", code, description);
}
} // namespace

GLFWwindow* sharedGlWindow() {
    static GLFWwindow* window = [] {
        glfwSetErrorCallback(reportGlfwError);
        return openHiddenGlContext(320, 180, "oskra-test");
    }();
    return window;
}

void GlTest::SetUp() {
    ASSERT_NE(sharedGlWindow(), nullptr)
        << "no OpenGL 3.3 context: run the GL tests under xvfb-run";
    while (glGetError() != GL_NO_ERROR) {
    }
}
