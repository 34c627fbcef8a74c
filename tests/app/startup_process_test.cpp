// The game binary started as a real process: the fatal start-up paths and a window that runs
// until Escape.
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string inScratch(const ScratchDir& dir, const std::string& command) {
    return "cd '" + dir.path() + "' && " + command + " 2>/dev/null";
}

TEST(StartupProcess, NoDisplayEndsWithStatusOne) {
    ScratchDir dir;
    std::string out;
    const int status =
        runCommand(inScratch(dir, "env -u DISPLAY -u WAYLAND_DISPLAY '" OSKRA_GAME_EXE "'"), out);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "WARNING: Assets/settings.ini not found! Using defaults instead.\n"
                   "ERROR: GLFW not Initialized!\n");
}

TEST(StartupProcess, XServerWithoutGlxEndsWithStatusOne) {
    ScratchDir dir;
    std::string out;
    const int status = runCommand(
        inScratch(dir, xvfbRun("-screen 0 640x480x24 -extension GLX") + " '" OSKRA_GAME_EXE "'"),
        out);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "WARNING: Assets/settings.ini not found! Using defaults instead.\n"
                   "No Window was crated\n"
                   "Failed to initialize GLAD\n");
}

struct WindowRun {
    std::string script; // the window's size lines and the game's exit status
    std::string log;    // what the game printed
};

// Starts the game in an empty folder (no level to load, so the window comes up at once) with the
// given settings file, reads its window's size and quits it with Escape.
WindowRun runWindow(const char* settings) {
    ScratchDir dir;
    if (settings != nullptr) {
        dir.write("Assets/settings.ini", settings);
    }
    // Escape is pressed until the game ends: a key pressed before the new window has the focus
    // goes nowhere.
    dir.write(
        "window.sh",
        "'" OSKRA_GAME_EXE "' > game.log & GAME=$!\n"
        "WID=$(timeout 120 xdotool search --sync --onlyvisible --name '^Oskra$' | head -n 1)\n"
        "xwininfo -id \"$WID\" | grep -E 'Width|Height'\n"
        "n=0\n"
        "while kill -0 $GAME 2>/dev/null && [ $n -lt 300 ]; do\n"
        "    xdotool key Escape; sleep 0.5; n=$((n + 1))\n"
        "done\n"
        "wait $GAME\n"
        "echo \"status=$?\"\n");
    WindowRun run;
    runCommand(inScratch(dir, xvfbRun("-screen 0 1600x900x24") + " sh window.sh"), run.script);
    std::ifstream log(dir.path() + "/game.log");
    run.log.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    return run;
}

TEST(StartupProcess, OpensAnOskraWindowOfTheSettingsSizeAndQuitsOnEscape) {
    const WindowRun run = runWindow(nullptr);
    EXPECT_NE(run.script.find("Width: 1600"), std::string::npos) << run.script;
    EXPECT_NE(run.script.find("Height: 900"), std::string::npos) << run.script;
    EXPECT_NE(run.script.find("status=0"), std::string::npos) << run.script;
}

struct UnusableSetting {
    const char* name;
    const char* file;
    const char* warning;
};

class StartupWithUnusableSetting : public ::testing::TestWithParam<UnusableSetting> {};

TEST_P(StartupWithUnusableSetting, WarnsAndOpensTheDefaultWindowThatQuitsOnEscape) {
    const UnusableSetting& c = GetParam();
    const WindowRun run = runWindow(c.file);
    EXPECT_NE(run.script.find("Width: 1600"), std::string::npos) << run.script << run.log;
    EXPECT_NE(run.script.find("Height: 900"), std::string::npos) << run.script;
    EXPECT_NE(run.script.find("status=0"), std::string::npos) << run.script << run.log;
    const std::vector<std::string> lines = splitLines(run.log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(c.warning, lines[0]) << run.log;
    EXPECT_EQ(run.log.find("Framebuffer not complete"), std::string::npos) << run.log;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupWithUnusableSetting,
    ::testing::Values(
        UnusableSetting{"NegativeWidth", "[window]\nwidth = -5\n",
                        "WARNING: [window] width = -5 cannot be used! Using 1600 instead."},
        UnusableSetting{"ZeroWidth", "[window]\nwidth = 0\n",
                        "WARNING: [window] width = 0 cannot be used! Using 1600 instead."},
        UnusableSetting{"WidthTooSmallToPlayIn", "[window]\nwidth = 3\n",
                        "WARNING: [window] width = 3 cannot be used! Using 1600 instead."},
        UnusableSetting{"WidthPastWhatGlRendersInto", "[window]\nwidth = 100000\n",
                        "WARNING: [window] width = 100000 cannot be used! Using 1600 instead."},
        UnusableSetting{"NanBrightness", "[shader]\nbrightness = nan\n",
                        "WARNING: [shader] brightness = nan cannot be used! Using 0.1 instead."},
        UnusableSetting{"NegativeRefreshRate", "[GLFW]\nrefresh_rate = -1\n",
                        "WARNING: [GLFW] refresh_rate = -1 cannot be used! Using 0 instead."}),
    [](const ::testing::TestParamInfo<UnusableSetting>& info) { return info.param.name; });

} // namespace
