#pragma once
// A real OpenGL 3.3 core context in a hidden window on the X display (Xvfb in CI), shared by every
// test of one test program. GL tests derive their fixture from GlTest.
#include <gtest/gtest.h>

struct GLFWwindow;

// Creates the hidden window and loads GL on first use; returns null when no context can be made.
GLFWwindow* sharedGlWindow();

class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
};
