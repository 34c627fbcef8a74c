// The game as a developer starts it after building: build/oskra started from inside the build
// folder, which holds no data, finds the data of the source tree it was built from, builds the
// whole level without a failure, draws the lit mine and ends cleanly on Escape.
#include "GameProcess.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(BuildFolder, StartedInsideTheBuildFolderPlaysFromItsSourceTree) {
    ScratchDir scratch;
    // A small window from the player's settings keeps the software renderer quick.
    scratch.write("config/oskra/settings.ini", "[window]\nwidth = 320\nheight = 180\n");
    scratch.write("run/play.sh", drivingScript("env -C '" OSKRA_BINARY_DIR "' XDG_CONFIG_HOME='" +
                                               scratch.path() + "/config' '" OSKRA_GAME_EXE "'"));
    std::string script;
    runCommand("cd '" + scratch.path() + "/run' && " + xvfbRun("-screen 0 640x480x24") +
                   " sh play.sh 2>&1",
               script);
    std::ifstream in(scratch.path() + "/run/game.log");
    const std::vector<std::string> log =
        splitLines(std::string(std::istreambuf_iterator<char>(in), {}));

    EXPECT_EQ(startUpMilestones(log), expectedStartUp(OSKRA_SOURCE_DIR));
    EXPECT_EQ(failureLines(log), std::vector<std::string>{});
    const Image image = readPpm(scratch.path() + "/run/window.ppm");
    ASSERT_EQ(image.width, 320) << script;
    const FrameStats frame = frameStats(image);
    EXPECT_GT(frame.warm, frame.pixels / 10) << "mean brightness " << frame.brightness;
    EXPECT_NE(script.find("status=0"), std::string::npos) << script;
}

} // namespace
