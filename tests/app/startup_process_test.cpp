// The game binary started as a real process: the fatal start-up paths and a window that runs
// until Escape.
#include "support/TestUtil.h"

#include <gtest/gtest.h>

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

TEST(StartupProcess, OpensAnOskraWindowOfTheSettingsSizeAndQuitsOnEscape) {
    ScratchDir dir;
    // Nothing else in the folder: no level to load, so the window comes up at once. The window is
    // named before it is mapped, and a key sent before the map goes to the root window.
    dir.write(
        "window.sh",
        "'" OSKRA_GAME_EXE "' > game.log & GAME=$!\n"
        "WID=$(timeout 120 xdotool search --sync --onlyvisible --name '^Oskra$' | head -n 1)\n"
        "xwininfo -id \"$WID\" | grep -E 'Width|Height'\n"
        "sleep 1\n"
        "xdotool key Escape\n"
        "wait $GAME\n"
        "echo \"status=$?\"\n");
    std::string out;
    runCommand(inScratch(dir, xvfbRun("-screen 0 1600x900x24") + " sh window.sh"), out);
    EXPECT_NE(out.find("Width: 1600"), std::string::npos) << out;
    EXPECT_NE(out.find("Height: 900"), std::string::npos) << out;
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
}

} // namespace
