// The real game binary started on copies of its data with one file broken or made hostile, as
// players with modded data, odd file systems and careless edits leave it. Each case prints its
// clear line, the game draws the mine and ends on Escape, and its memory stays bounded.
#include "GameProcess.h"
#include "support/SolidPng.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kSmallWindow = "[window]\nwidth = 320\nheight = 180\n";
const char* const kCowboy = "Animation/Cowboy/model.dae";

// The resident peak of the game (the child of the `timeout` the driving script starts), read
// before Escape is pressed.
const char* const kReadPeak = R"sh(
echo "peak=$(grep VmHWM "/proc/$(pgrep -P $GAME | head -n 1)/status" | tr -s ' ' | cut -d' ' -f2)"
)sh";

std::string replacedOnce(const std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    return at == std::string::npos ? text : std::string(text).replace(at, from.size(), to);
}

void makeFifo(const std::string& path) {
    fs::remove(path);
    EXPECT_EQ(0, mkfifo(path.c_str(), 0600)) << path;
}

// The failure lines of the log and its warnings, in order.
std::vector<std::string> clearLines(const std::vector<std::string>& log) {
    std::vector<std::string> lines;
    for (const std::string& line : log) {
        if (line.rfind("WARNING: ", 0) == 0 || !failureLines({line}).empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

struct HostileData {
    const char* name;
    // Breaks the copy of the data in the given folder.
    std::function<void(const std::string&)> breakData;
    // Every failure and warning line the game must print, in order (see clearLines).
    std::function<std::vector<std::string>(const std::string&)> failures;
    // What the player does once the mine is drawn (xdotool lines, $WID the window).
    std::string actions = "";
    // Checks of what is left in the folder, given the driving script's output.
    std::function<void(const std::string&, const std::string&)> afterwards = nullptr;
};

class GameOnHostileData : public ::testing::TestWithParam<HostileData> {};

TEST_P(GameOnHostileData, PrintsAClearLineAndGoesOnWithinBoundedMemory) {
    const HostileData& c = GetParam();
    ScratchDir scratch;
    const std::string data = scratch.path();
    for (const char* folder : {"Shader", "Models", "Animation", "PhysX", "Assets"}) {
        fs::copy(sourcePath(folder), fs::path(data) / folder, fs::copy_options::recursive);
    }
    writeWholeFile(data + "/Assets/settings.ini", kSmallWindow);
    c.breakData(data);
    // The player's own settings live in the scratch folder too, empty unless the row fills them.
    fs::create_directories(data + "/config");
    writeWholeFile(data + "/play.sh",
                   drivingScript("env XDG_CONFIG_HOME='" + data + "/config' '" OSKRA_GAME_EXE "'",
                                 kReadPeak + c.actions));
    std::string script;
    runCommand("cd '" + data + "' && " + xvfbRun("-screen 0 1600x900x24") + " sh play.sh 2>&1",
               script);
    const std::vector<std::string> log = splitLines(readWholeFile(data + "/game.log"));

    EXPECT_EQ(c.failures(data), clearLines(log)) << script;
    EXPECT_NE(std::string::npos, script.find("status=0")) << script;
    // The mine is drawn: far more than the clear colour and a few flat surfaces.
    const FrameStats frame = frameStats(readPpm(data + "/window.ppm"));
    EXPECT_GT(frame.colours, 200u) << script;
    const size_t at = script.find("peak=");
    ASSERT_NE(std::string::npos, at) << script;
    const long peakKilobytes = std::strtol(script.c_str() + at + 5, nullptr, 10);
    EXPECT_GT(peakKilobytes, 0) << script;
    std::cerr << "[ peak     ] " << c.name << ": " << peakKilobytes / 1024 << " MiB resident\n";
    EXPECT_LT(peakKilobytes, 1024 * 1024) << "more than 1 GiB resident";
    if (c.afterwards) {
        c.afterwards(data, script);
    }
}

const std::string kImporterCrashed = "ERROR::ASSIMP:: the importer crashed on this file ";

INSTANTIATE_TEST_SUITE_P(
    Rows, GameOnHostileData,
    ::testing::Values(
        // The Collada reader walks past the positions: the cowboy is left out.
        HostileData{"CowboyPositionsWithAHugeStride",
                    [](const std::string& d) {
                        const std::string path = d + "/" + kCowboy;
                        writeWholeFile(path, replacedOnce(readWholeFile(path),
                                                          "count=\"1426\" stride=\"3\"",
                                                          "count=\"1426\" stride=\"3000000\""));
                    },
                    [](const std::string&) {
                        return std::vector<std::string>{kImporterCrashed +
                                                        "(signal 11, Segmentation fault)"};
                    }},
        // An assertion of the Collada reader fails on an animation accessor.
        HostileData{"CowboyAnimationWithARaisedStride",
                    [](const std::string& d) {
                        const std::string path = d + "/" + kCowboy;
                        writeWholeFile(path, replacedOnce(readWholeFile(path),
                                                          "count=\"17\" stride=\"16\"",
                                                          "count=\"17\" stride=\"17\""));
                    },
                    [](const std::string&) {
                        return std::vector<std::string>{kImporterCrashed + "(signal 6, Aborted)"};
                    }},
        // A valid PNG of a few hundred kilobytes declaring 16384 x 16384 pixels: each of the six
        // walls refuses it before decoding.
        HostileData{"WallTextureOf16384By16384Pixels",
                    [](const std::string& d) {
                        writeWholeFile(d + "/Models/Walls/rockWall_diffuse.png",
                                       solidPng(16384, 16384, 120, 110, 100));
                    },
                    [](const std::string&) {
                        return std::vector<std::string>(
                            6, "Texture failed to load at path: rockWall_diffuse.png");
                    }},
        HostileData{"SettingsFileThatIsAFifo",
                    [](const std::string& d) { makeFifo(d + "/Assets/settings.ini"); },
                    [](const std::string&) {
                        return std::vector<std::string>{"WARNING: Assets/settings.ini is a FIFO, "
                                                        "not a file! Using defaults instead."};
                    }},
        // The player's own file: the data's is read instead (its small window shows it), and a
        // save from the menu neither writes into the FIFO nor replaces it.
        HostileData{"PlayersSettingsFileThatIsAFifo",
                    [](const std::string& d) {
                        fs::create_directories(d + "/config/oskra");
                        makeFifo(d + "/config/oskra/settings.ini");
                    },
                    [](const std::string& d) {
                        const std::string own = d + "/config/oskra/settings.ini";
                        const std::string why = own + " is a FIFO, not a file";
                        return std::vector<std::string>{
                            "WARNING: " + why + "! Using Assets/settings.ini instead.",
                            "WARNING: could not save the settings to " + own + ": " + why +
                                ". The old file is kept."};
                    },
                    kMuteFromTheMenu,
                    [](const std::string& d, const std::string& script) {
                        EXPECT_NE(std::string::npos, script.find("geometry=320x180")) << script;
                        EXPECT_TRUE(fs::is_fifo(d + "/config/oskra/settings.ini"));
                        EXPECT_EQ(std::distance(fs::directory_iterator(d + "/config/oskra"),
                                                fs::directory_iterator()),
                                  1)
                            << "a new file was left beside it";
                    }},
        HostileData{"SettingsFileLinkedToDevZero",
                    [](const std::string& d) {
                        fs::remove(d + "/Assets/settings.ini");
                        fs::create_symlink("/dev/zero", d + "/Assets/settings.ini");
                    },
                    [](const std::string&) {
                        return std::vector<std::string>{"WARNING: Assets/settings.ini is a "
                                                        "device, not a file! Using defaults "
                                                        "instead."};
                    }},
        // A width the player cannot see behind a NUL byte an editor may not show.
        HostileData{"SettingsWidthOf3AfterANulByte",
                    [](const std::string& d) {
                        writeWholeFile(d + "/Assets/settings.ini",
                                       std::string("[window]\nheight = 180\n\0\nwidth = 3\n", 34));
                    },
                    [](const std::string&) {
                        return std::vector<std::string>{
                            "WARNING: Assets/settings.ini holds a NUL byte, it is not a text "
                            "file! Using defaults instead."};
                    }},
        HostileData{"TextureThatIsAFifo",
                    [](const std::string& d) { makeFifo(d + "/Models/Walls/rockWall_normal.png"); },
                    [](const std::string&) {
                        return std::vector<std::string>(
                            6, "Texture failed to load at path: rockWall_normal.png");
                    }},
        HostileData{"ModelFileThatIsAFifo",
                    [](const std::string& d) { makeFifo(d + "/Models/GUI/Win.obj"); },
                    [](const std::string&) {
                        return std::vector<std::string>{
                            "ERROR::ASSIMP:: Models/GUI/Win.obj is a FIFO, not a file"};
                    }}),
    [](const ::testing::TestParamInfo<HostileData>& info) { return info.param.name; });

} // namespace
