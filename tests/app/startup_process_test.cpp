// The game binary started as a real process: the fatal start-up paths (no game data anywhere, no
// display, no GL), a copy of the binary finding the source tree its build names, and a window
// that runs until Escape.
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string inScratch(const ScratchDir& dir, const std::string& command) {
    return "cd '" + dir.path() + "' && " + command + " 2>/dev/null";
}

// The five data folders, empty: the game counts the folder as its data, so it stays there and
// reads its settings from it, but has no level to load.
void makeEmptyData(const ScratchDir& dir, const std::string& under = ".") {
    for (const char* folder : {"Shader", "Models", "Animation", "PhysX", "Assets"}) {
        fs::create_directories(fs::path(dir.path()) / under / folder);
    }
}

const std::string kDisplayWaysOut =
    "): start Oskra in a desktop session, or set DISPLAY to a running X server.\n";

TEST(StartupProcess, NoDisplayEndsWithStatusOneNamingDisplaysValue) {
    struct Case {
        const char* name;
        const char* env; // how env sets DISPLAY for the game
        std::string displayLine;
    };
    const Case cases[] = {
        {"unset", "-u DISPLAY",
         "ERROR: No display could be opened (DISPLAY is not set" + kDisplayWaysOut},
        {"empty",
         "DISPLAY=", "ERROR: No display could be opened (DISPLAY is \"\"" + kDisplayWaysOut},
        {"naming no server", "DISPLAY=:3999",
         "ERROR: No display could be opened (DISPLAY is \":3999\"" + kDisplayWaysOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        makeEmptyData(dir);
        std::string out;
        const int status =
            runCommand(inScratch(dir, "env -u WAYLAND_DISPLAY " + std::string(c.env) +
                                          " '" OSKRA_GAME_EXE "'"),
                       out);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(out, "WARNING: Assets/settings.ini not found! Using defaults instead.\n"
                       "ERROR: GLFW not Initialized!\n" +
                           c.displayLine);
    }
}

// A copy of the game binary at <scratch>/game/bin/oskra: no data installed beside it
// (<scratch>/game/share/oskra) and, unless written, no file naming a source tree.
std::string copyGame(const ScratchDir& dir) {
    const fs::path binary = fs::path(dir.path()) / "game/bin/oskra";
    fs::create_directories(binary.parent_path());
    fs::copy_file(OSKRA_GAME_EXE, binary);
    return binary.string();
}

const std::string kDataWaysOut =
    ": start Oskra in the folder that holds Shader/ Models/ Animation/ "
    "PhysX/ Assets/, or install the oskra package.\n";

TEST(StartupProcess, NoGameDataAnywhereEndsWithOneLineBeforeAnyWindow) {
    struct Case {
        const char* name;
        std::vector<const char*> folders; // data folders in the starting folder
        const char* file;                 // a file in a folder's place
        std::string missing;              // what the line says the starting folder lacks
    };
    const Case cases[] = {
        {"an empty folder", {}, nullptr, ""},
        {"part of the data",
         {"Shader", "Models", "Animation"},
         nullptr,
         " (missing PhysX/ Assets/)"},
        {"a file in a folder's place",
         {"Shader", "Models", "Animation", "Assets"},
         "PhysX",
         " (missing PhysX/)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string game = copyGame(dir);
        for (const char* folder : c.folders) {
            fs::create_directories(fs::path(dir.path()) / "play" / folder);
        }
        if (c.file != nullptr) {
            dir.write(std::string("play/") + c.file, "not a folder");
        }
        fs::create_directories(fs::path(dir.path()) / "play");
        const std::string root = fs::canonical(dir.path()).string();
        // Without a display: a game that went on to open a window would say so.
        std::string out;
        const int status =
            runCommand("cd '" + dir.path() + "/play' && env -u DISPLAY '" + game + "' 2>&1", out);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(out, "ERROR: No game data in \"" + root + "/play\"" + c.missing + " or \"" +
                           root + "/game/share/oskra\"" + kDataWaysOut);
    }
}

TEST(StartupProcess, ABuildFindsTheSourceTreeNamedBesideItFromAnyFolder) {
    ScratchDir dir;
    const std::string game = copyGame(dir);
    const std::string root = fs::canonical(dir.path()).string();
    fs::create_directories(fs::path(dir.path()) / "elsewhere");
    // The source tree's own settings file, told apart by the warning it makes the game print.
    makeEmptyData(dir, "src");
    dir.write("src/Assets/settings.ini", "[window]\nwidth = -5\n");
    const std::string start = "cd '" + dir.path() +
                              "/elsewhere' && env -u DISPLAY XDG_CONFIG_HOME='" + dir.path() +
                              "/no-config' '" + game + "' 2>&1";

    dir.write("game/bin/oskra-source-dir", root + "/src\n");
    std::string out;
    EXPECT_EQ(runCommand(start, out), 1);
    EXPECT_EQ(out, "WARNING: [window] width = -5 cannot be used! Using 1600 instead.\n"
                   "ERROR: GLFW not Initialized!\n"
                   "ERROR: No display could be opened (DISPLAY is not set" +
                       kDisplayWaysOut);

    // A source tree that has gone is named with the other places.
    dir.write("game/bin/oskra-source-dir", root + "/gone\n");
    EXPECT_EQ(runCommand(start, out), 1);
    EXPECT_EQ(out, "ERROR: No game data in \"" + root + "/elsewhere\", \"" + root +
                       "/gone\" or \"" + root + "/game/share/oskra\"" + kDataWaysOut);
}

TEST(StartupProcess, XServerWithoutGlxEndsWithStatusOne) {
    ScratchDir dir;
    makeEmptyData(dir);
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

// Starts the game in a folder with empty data folders (no level to load, so the window comes up at
// once) with the given settings file, reads its window's size and quits it with Escape.
WindowRun runWindow(const char* settings) {
    ScratchDir dir;
    makeEmptyData(dir);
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
