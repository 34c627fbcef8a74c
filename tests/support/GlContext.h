#pragma once
// A real OpenGL 3.3 core context in a hidden window on the X display (Xvfb in CI), shared by every
// test of one test program. GL tests derive their fixture from GlTest.
#include <gtest/gtest.h>
#include <vector>

struct GLFWwindow;

// Creates the hidden window and loads GL on first use; returns null when no context can be made.
GLFWwindow* sharedGlWindow();

// The hidden window's size: a game of this size composites into all of it.
constexpr int kSharedWindowWidth = 320;
constexpr int kSharedWindowHeight = 180;
// The hidden window's pixels as RGB rows, bottom row first.
std::vector<unsigned char> readWindow();

class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
};
