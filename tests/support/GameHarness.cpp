#include "support/GameHarness.h"

#include "support/GlContext.h"
#include "support/TestUtil.h"

#include <cstdlib>

GameHarness::GameHarness(int width, int height) : HeadlessGame(width, height) {
    // The level goes into the tests' shared context; sound goes to a silent device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    sharedGlWindow();
    CaptureStdout capture;
    setUpLevel();
    startupLog = capture.text();
    routes = loadRoutes(sourcePath("tests/data/route.txt"));
}
