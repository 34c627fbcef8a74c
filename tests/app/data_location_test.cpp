// Where the game looks for its data and its settings, on real folders: the working directory's data
// first, then the data installed beside the binary; the player's settings file before the data's.
#include "app/DataLocation.h"
#include "app/Settings.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const char* const kDataFolders[] = {"Shader", "Models", "Animation", "PhysX", "Assets"};

// Makes the data folders under `dir` (each with one file), leaving out `missing` if given.
void makeData(const ScratchDir& scratch, const std::string& dir, const std::string& missing = "") {
    for (const char* folder : kDataFolders) {
        if (folder != missing) {
            scratch.write(dir + "/" + folder + "/file", "x");
        }
    }
}

TEST(DataLocation, WorkingDirectoryDataComesFirstThenTheInstalledData) {
    struct Case {
        const char* name;
        bool workingData;
        const char* workingMissing; // a folder left out of the working directory's data
        bool installedData;
        const char* expected; // folder entered, relative to the scratch root; null: stay
    };
    const Case cases[] = {
        {"both", true, "", true, nullptr},
        {"working only", true, "", false, nullptr},
        {"installed only", false, "", true, "usr/share/oskra"},
        {"neither", false, "", false, nullptr},
        {"working lacks PhysX", true, "PhysX", true, "usr/share/oskra"},
        {"working lacks Assets", true, "Assets", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        scratch.write("home/player/readme", "");
        if (c.workingData) {
            makeData(scratch, "home/player", c.workingMissing);
        }
        if (c.installedData) {
            makeData(scratch, "usr/share/oskra");
        }
        const fs::path root = scratch.path();
        const std::optional<fs::path> entered =
            dataDirectoryToEnter(root / "home/player", root / "usr/games/oskra");
        if (c.expected == nullptr) {
            EXPECT_FALSE(entered.has_value()) << *entered;
        } else {
            ASSERT_TRUE(entered.has_value());
            EXPECT_TRUE(fs::equivalent(*entered, root / c.expected)) << *entered;
        }
    }
}

TEST(DataLocation, InstalledDataIsFoundFromTheBinarysOwnPrefix) {
    EXPECT_EQ(installedDataDirectory("/usr/games/oskra"), fs::path("/usr/share/oskra"));
    EXPECT_EQ(installedDataDirectory("/opt/oskra/games/oskra"), fs::path("/opt/oskra/share/oskra"));
    // A file where a data folder should be does not count.
    ScratchDir scratch;
    makeData(scratch, "data", "Models");
    scratch.write("data/Models", "not a folder");
    EXPECT_FALSE(holdsGameData(fs::path(scratch.path()) / "data"));
    EXPECT_FALSE(dataDirectoryToEnter(scratch.path(), "").has_value());
}

TEST(DataLocation, PlayersOwnSettingsFileComesBeforeTheDatas) {
    ScratchDir scratch;
    const std::string xdg = scratch.path() + "/xdg";
    const std::string home = scratch.path() + "/home";
    const std::string xdgFile = xdg + "/oskra/settings.ini";
    const std::string homeFile = home + "/.config/oskra/settings.ini";
    const std::string emptyHome = scratch.path() + "/nobody";
    scratch.write("xdg/oskra/settings.ini", "[window]\nwidth = 640\n");
    scratch.write("home/.config/oskra/settings.ini", "[window]\nwidth = 800\n");
    scratch.write("nobody/.config/oskra/settings.ini/readme", "a folder, not a file");
    struct Case {
        const char* name;
        const char* xdgConfigHome;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME first", xdg.c_str(), home.c_str(), xdgFile},
        {"then ~/.config", nullptr, home.c_str(), homeFile},
        {"a relative XDG_CONFIG_HOME is ignored", "xdg", home.c_str(), homeFile},
        {"no file under XDG_CONFIG_HOME: the data's", emptyHome.c_str(), home.c_str(),
         kSettingsPath},
        {"a folder in the file's place: the data's", nullptr, emptyHome.c_str(), kSettingsPath},
        {"nothing set: the data's", nullptr, nullptr, kSettingsPath},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settingsFile(c.xdgConfigHome, c.home), c.expected) << c.name;
    }
    // The chosen file is the one read.
    std::ostringstream out;
    EXPECT_EQ(loadSettings(settingsFile(xdg.c_str(), home.c_str()), out).width, 640);
    EXPECT_EQ(out.str(), "");
}

} // namespace
