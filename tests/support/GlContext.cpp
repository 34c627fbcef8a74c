#include "support/GlContext.h"

#include "HiddenGlContext.h"

#include <GLFW/glfw3.h>
#include <chrono>
#include <cstdio>
#include <glad/gl.h>
#include <thread>

namespace {
void reportGlfwError(int code, const char* description) {
    std::fprintf(stderr, "GLFW error %d: %s\n", code, description);
}
} // namespace

GLFWwindow* sharedGlWindow() {
    static GLFWwindow* window = [] {
        glfwSetErrorCallback(reportGlfwError);
        // Many test processes open windows on one software X server at once; now and then the
        // server turns a connection away. A second try a moment later gets through.
        GLFWwindow* w = nullptr;
        for (int attempt = 0; attempt < 5 && w == nullptr; ++attempt) {
            if (attempt > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            w = openHiddenGlContext(320, 180, "oskra-test");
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
