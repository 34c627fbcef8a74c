#include "support/GameHarness.h"

#include "model/import/IsolatedImport.h"
#include "support/GlContext.h"
#include "support/TestUtil.h"

#include <cstdlib>

GameHarness::GameHarness(int width, int height) : HeadlessGame(width, height) {
    // The level goes into the tests' shared context; sound goes to a silent device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    sharedGlWindow();
    // The frame-rate tables build the level a dozen times in one test: its files are imported
    // once, and every later level is built from the same scenes.
    keepImportedScenes(true);
    CaptureStdout capture;
    setUpLevel();
    startupLog = capture.text();
    routes = loadRoutes(sourcePath("tests/data/route.txt"));
}
