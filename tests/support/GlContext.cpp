/*
 * Makes the hidden GL window once, on the first call to sharedGlWindow, with GLFW errors printed
 * to stderr. Each GL test's SetUp requires that window and clears GL's error flags. readWindow
 * reads the default framebuffer back.
 */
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
    // The lambda runs once, at the first call, and C++ makes that first run thread-safe. A null
    // result is stored as well, so later calls never try again.
    static GLFWwindow* window = [] {
        glfwSetErrorCallback(reportGlfwError);
        return openHiddenGlContext(kSharedWindowWidth, kSharedWindowHeight, "oskra-test");
    }();
    return window;
}

void GlTest::SetUp() {
    ASSERT_NE(sharedGlWindow(), nullptr)
        << "no OpenGL 3.3 context: run the GL tests under xvfb-run";
    // glGetError returns one pending flag per call, so this loop clears every flag that earlier
    // tests left behind.
    while (glGetError() != GL_NO_ERROR) {
    }
}

std::vector<unsigned char> readWindow() {
    std::vector<unsigned char> rgb(kSharedWindowWidth * kSharedWindowHeight * 3);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // With alignment 1, rows are read with no padding, which matches a buffer of width * height *
    // 3 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSharedWindowWidth, kSharedWindowHeight, GL_RGB, GL_UNSIGNED_BYTE,
                 rgb.data());
    return rgb;
}
