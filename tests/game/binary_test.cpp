// The real game binary as a player meets it: started in a copy of its data with a small window,
// it reports its start-up in order and without failures, shows the lit mine with the life bar,
// frees and captures the cursor on the right mouse button and ends cleanly on Escape.
#include "GameProcess.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Frees and captures the cursor with the right button once the screenshot is taken.
const char* const kClicks = R"sh(
xdotool mousemove --window "$WID" 160 90 click 3
waitfor 'cursor true' 1
xdotool click 3
waitfor 'cursor false' 1
)sh";

const char* const kSettings = "[window]\n"
                              "width = 320\n"
                              "height = 180\n"
                              "fullscreen = false\n"
                              "\n"
                              "[shader]\n"
                              "brightness = 0.1\n"
                              "normalMap = true\n"
                              "shadow = true\n";

class GameBinary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new ScratchDir();
        for (const char* folder : {"Shader", "Models", "Animation", "PhysX", "Assets"}) {
            fs::copy(sourcePath(folder), fs::path(scratch_->path()) / folder,
                     fs::copy_options::recursive);
        }
        scratch_->write("Assets/settings.ini", kSettings);
        scratch_->write("play.sh", drivingScript("'" OSKRA_GAME_EXE "'", kClicks));
        script_ = new std::string();
        runCommand("cd '" + scratch_->path() + "' && " + xvfbRun("-screen 0 640x480x24") +
                       " sh play.sh 2>&1",
                   *script_);
        std::ifstream log(scratch_->path() + "/game.log");
        log_ = new std::vector<std::string>(
            splitLines(std::string(std::istreambuf_iterator<char>(log), {})));
    }
    static void TearDownTestSuite() {
        delete log_;
        delete script_;
        delete scratch_;
    }

    static ScratchDir* scratch_;
    static std::string* script_; // what the driving script printed
    static std::vector<std::string>* log_;
};

ScratchDir* GameBinary::scratch_ = nullptr;
std::string* GameBinary::script_ = nullptr;
std::vector<std::string>* GameBinary::log_ = nullptr;

TEST_F(GameBinary, ReportsItsStartUpInOrderWithoutFailures) {
    EXPECT_EQ(startUpMilestones(*log_), expectedStartUp(scratch_->path()));
    EXPECT_EQ(failureLines(*log_), std::vector<std::string>{});
}

TEST_F(GameBinary, ShowsTheLitMineWithTheLifeBar) {
    ASSERT_NE(script_->find("geometry=320x180"), std::string::npos) << *script_;
    const Image image = readPpm(scratch_->path() + "/window.ppm");
    ASSERT_EQ(image.width, 320) << *script_;
    ASSERT_EQ(image.height, 180);

    const FrameStats frame = frameStats(image);
    // A grey or black clear alone gives one colour and nothing warm.
    EXPECT_GT(frame.colours, 500u);
    EXPECT_GT(frame.brightness, 15.0);
    EXPECT_LT(frame.brightness, 180.0);
    EXPECT_GT(frame.warm, frame.pixels / 10) << "mean brightness " << frame.brightness;
    EXPECT_GT(frame.lifeBarGreen, 100u);
}

TEST_F(GameBinary, RightButtonFreesAndCapturesTheCursorAndEscapeQuits) {
    std::vector<std::string> cursorLines;
    std::copy_if(log_->begin(), log_->end(), std::back_inserter(cursorLines),
                 [](const std::string& line) { return line.rfind("cursor ", 0) == 0; });
    EXPECT_EQ(cursorLines, (std::vector<std::string>{"cursor true", "cursor false"}));
    EXPECT_NE(script_->find("status=0"), std::string::npos) << *script_;
}

// Ctrl+C in the terminal it was started from, or the session's SIGTERM at logout, ends the game
// like any other program, even once the sound is up.
TEST(GameBinarySignals, ATerminalsInterruptOrTerminationEndsTheGame) {
    const struct {
        const char* signal;
        int status; // the shell's 128 + the signal's number
    } cases[] = {{"INT", 130}, {"TERM", 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        ScratchDir scratch;
        scratch.write("config/oskra/settings.ini", "[window]\nwidth = 320\nheight = 180\n");
        scratch.write("play.sh", drivingScript("env XDG_CONFIG_HOME='" + scratch.path() +
                                                   "/config' '" + OSKRA_GAME_EXE + "'",
                                               std::string("kill -") + c.signal +
                                                   " $(pgrep -P $GAME)\n"
                                                   "sleep 5\n"));
        std::string script;
        runCommand("cd '" + scratch.path() + "' && " + xvfbRun("-screen 0 640x480x24") +
                       " sh play.sh 2>&1",
                   script);
        // An ignored signal leaves the game to the script's Escape, which ends it with 0.
        EXPECT_NE(script.find("status=" + std::to_string(c.status)), std::string::npos) << script;
    }
}

} // namespace
