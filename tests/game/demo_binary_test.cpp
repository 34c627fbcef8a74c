// Demos through the game binary as a player starts it: a run recorded with --record in the real
// window replays with --play to the same hashes, and a file that is not a good demo is refused
// with one line before any window opens.
#include "GameProcess.h"
#include "app/demo/DemoFile.h"
#include "support/TestUtil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace {

namespace fs = std::filesystem;

class DemoBinary : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.write("config/oskra/settings.ini", "[window]\nwidth = 320\nheight = 180\n");
    }
    // The game started from the scratch folder (it finds its data in the source tree), with a
    // small window and without a sound device.
    std::string game(const std::string& arguments) const {
        return "env XDG_CONFIG_HOME='" + scratch.path() + "/config' SDL_AUDIODRIVER=dummy '" +
               OSKRA_GAME_EXE + "' " + arguments;
    }
    int run(const std::string& command, std::string& output) const {
        return runCommand("cd '" + scratch.path() + "' && " + command + " 2>&1", output);
    }
    ScratchDir scratch;
};

TEST_F(DemoBinary, ARunRecordedInTheGameReplaysInTheGame) {
    // Walks for a while with W held, then the script presses Escape.
    scratch.write("record.sh",
                  drivingScript(game("--record run.demo"), "xdotool keydown --window \"$WID\" w\n"
                                                           "sleep 3\n"
                                                           "xdotool keyup --window \"$WID\" w\n"));
    std::string script;
    run(xvfbRun("-screen 0 640x480x24") + " sh record.sh", script);
    ASSERT_NE(script.find("status=0"), std::string::npos) << script;
    std::ifstream log(scratch.path() + "/game.log");
    const std::string recorded(std::istreambuf_iterator<char>(log), {});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(recorded, m,
                                  std::regex("Demo recorded: \"[^\"]*run.demo\", "
                                             "([0-9]+) steps")))
        << recorded;
    const std::string steps = m[1];
    EXPECT_GT(std::stoi(steps), 60);
    std::string error;
    const std::optional<DemoFile> demo = readDemoFile(scratch.path() + "/run.demo", error);
    ASSERT_TRUE(demo.has_value()) << error;
    // W held once, for 3 s of the window's time: one unbroken run of steps with W alone. How many
    // steps that is depends on the machine: a frame hands the simulation at most 0.1 s, so a busy
    // machine drawing one frame a second steps only a few times in those 3 s.
    const auto walks = [](const DemoStep& s) { return s.keys == 1; };
    const auto first = std::find_if(demo->steps.begin(), demo->steps.end(), walks);
    const auto last = std::find_if(demo->steps.rbegin(), demo->steps.rend(), walks).base();
    ASSERT_NE(first, demo->steps.end()) << "W held in the window was not recorded";
    EXPECT_GE(last - first, 6) << "W held in the window for 3 s";
    EXPECT_TRUE(std::all_of(first, last, walks)) << "W let go while held";

    std::string played;
    const int status = run(xvfbRun("-screen 0 640x480x24") + " " + game("--play run.demo"), played);
    EXPECT_EQ(status, 0) << played;
    EXPECT_TRUE(std::regex_search(
        played, std::regex("Demo played: " + steps + " steps, [1-9][0-9]* hashes equal")))
        << played;
}

TEST_F(DemoBinary, ABadDemoIsRefusedInOneLineBeforeTheWindowOpens) {
    std::ifstream shipped(sourcePath("Assets/demos/route.demo"), std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(shipped), {});
    ASSERT_GT(bytes.size(), 500u);
    struct Case {
        const char* name;
        std::string content;
        const char* line;
    };
    std::string damaged = bytes;
    damaged[400] = static_cast<char>(damaged[400] ^ 0x10);
    const Case cases[] = {
        {"cut.demo", bytes.substr(0, bytes.size() / 2),
         "refused: damaged or truncated (its checksum does not match)"},
        {"damaged.demo", damaged, "refused: damaged or truncated (its checksum does not match)"},
        {"text.demo", "W W W\n", "refused: not an Oskra demo"},
        {"missing.demo", "", "refused: cannot be found"},
    };
    for (const Case& c : cases) {
        if (!c.content.empty()) {
            scratch.write(c.name, c.content);
        }
        std::string output;
        // No X server: a refused demo never gets as far as the window.
        const int status = run("env -u DISPLAY " + game(std::string("--play ") + c.name), output);
        EXPECT_EQ(status, 1) << c.name;
        const std::string expected =
            "ERROR: Demo \"" + (fs::path(scratch.path()) / c.name).string() + "\" " + c.line;
        EXPECT_NE(output.find(expected + "\n"), std::string::npos) << c.name << ": " << output;
        EXPECT_EQ(output.find("GLFW"), std::string::npos) << c.name << ": " << output;
    }
    std::string output;
    // A demo that could not be saved is refused before the run, not after it.
    EXPECT_EQ(run("env -u DISPLAY " + game("--record no/such/folder/run.demo"), output), 1);
    EXPECT_NE(
        output.find("ERROR: Demo \"" + scratch.path() +
                    "/no/such/folder/run.demo\" cannot be recorded: cannot create a file in " +
                    scratch.path() + "/no/such/folder: No such file or directory\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("GLFW"), std::string::npos) << output;
    EXPECT_EQ(run(game("--play"), output), 2);
    EXPECT_NE(output.find("usage: oskra [--record FILE | --play FILE | --timedemo FILE "
                          "[--frames-out CSV] [--frames N]]"),
              std::string::npos)
        << output;
}

} // namespace
