#pragma once
// A hidden window with a current OpenGL 3.3 core context on the X display (Xvfb on a machine
// without one), for the tests, the benchmarks and the tools that run the game's drawing headless.
struct GLFWwindow;

// Null when the window library, the window or the GL functions are not available; the window
// library is shut down again then, so the caller may simply try once more.
GLFWwindow* openHiddenGlContext(int width, int height, const char* title, int samples = 0);
