// Where the game looks for its data and its settings, on real folders: the working directory's data
// first, then the source tree a build names beside its binary, then the data installed beside the
// binary; the player's settings file before the data's.
#include "app/options/DataLocation.h"
#include "app/options/Settings.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Makes the data folders under `dir` (each with one file), leaving out `missing` if given.
void makeData(const ScratchDir& scratch, const std::string& dir, const std::string& missing = "") {
    for (const char* folder : kDataFolders) {
        if (folder != missing) {
            scratch.write(dir + "/" + folder + "/file", "x");
        }
    }
}

// A scratch machine: a player's folder, a source tree and an installed game, with the build's
// file naming the source tree beside the binary when asked.
struct Machine {
    ScratchDir scratch;
    fs::path root = scratch.path();
    fs::path working = root / "home/player";
    fs::path source = root / "src/oskra";
    fs::path executable = root / "usr/games/oskra";
    fs::path installed = root / "usr/share/oskra";

    Machine() { scratch.write("home/player/readme", ""); }
    // `data`: null for none, "" for all five folders, else the one folder left out.
    void fill(const fs::path& dir, const char* data) const {
        if (data != nullptr) {
            makeData(scratch, fs::relative(dir, root).string(), data);
        }
    }
    void nameSource(const std::string& content) const {
        scratch.write("usr/games/oskra-source-dir", content);
    }
};

TEST(DataLocation, WorkingDirectoryThenTheBuildsSourceTreeThenTheInstalledData) {
    struct Case {
        const char* name;
        const char* working; // null: no data; "": all five folders; else the one left out
        bool sourceNamed;    // the build's file beside the binary names the source tree
        const char* source;
        const char* installed;
        const char* expected; // "working", "source", "installed"; null: no data anywhere
    };
    const Case cases[] = {
        {"both", "", false, nullptr, "", "working"},
        {"working only", "", false, nullptr, nullptr, "working"},
        {"installed only", nullptr, false, nullptr, "", "installed"},
        {"neither", nullptr, false, nullptr, nullptr, nullptr},
        {"working lacks PhysX", "PhysX", false, nullptr, "", "installed"},
        {"working lacks Assets, nothing installed", "Assets", false, nullptr, nullptr, nullptr},
        {"working before the source tree", "", true, "", "", "working"},
        {"source tree before the installed data", nullptr, true, "", "", "source"},
        {"source tree from a folder with part of the data", "Models", true, "", nullptr, "source"},
        {"source tree lacks Shader", nullptr, true, "Shader", "", "installed"},
        {"source tree named but gone", nullptr, true, nullptr, "", "installed"},
        {"source tree not named", nullptr, false, "", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Machine m;
        m.fill(m.working, c.working);
        m.fill(m.source, c.source);
        m.fill(m.installed, c.installed);
        if (c.sourceNamed) {
            m.nameSource(m.source.string() + "\n");
        }
        const std::vector<fs::path> places = dataPlaces(m.working, m.executable);
        const std::vector<fs::path> expectedPlaces =
            c.sourceNamed ? std::vector<fs::path>{m.working, m.source, m.installed}
                          : std::vector<fs::path>{m.working, m.installed};
        EXPECT_EQ(places, expectedPlaces);
        const std::optional<fs::path> found = firstWithGameData(places);
        if (c.expected == nullptr) {
            EXPECT_FALSE(found.has_value()) << *found;
            continue;
        }
        const std::string expected = c.expected;
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, expected == "working"  ? m.working
                          : expected == "source" ? m.source
                                                 : m.installed);
    }
}

TEST(DataLocation, InstalledDataIsFoundFromTheBinarysOwnPrefix) {
    EXPECT_EQ(installedDataDirectory("/usr/games/oskra"), fs::path("/usr/share/oskra"));
    EXPECT_EQ(installedDataDirectory("/opt/oskra/games/oskra"), fs::path("/opt/oskra/share/oskra"));
    EXPECT_EQ(sourceTreeFile("/usr/games/oskra"), fs::path("/usr/games/oskra-source-dir"));
    // A file where a data folder should be does not count.
    ScratchDir scratch;
    makeData(scratch, "data", "Models");
    scratch.write("data/Models", "not a folder");
    EXPECT_FALSE(holdsGameData(fs::path(scratch.path()) / "data"));
    EXPECT_EQ(missingDataFolders(fs::path(scratch.path()) / "data"),
              std::vector<std::string>{"Models"});
    EXPECT_EQ(missingDataFolders(scratch.path()),
              (std::vector<std::string>{"Shader", "Models", "Animation", "PhysX", "Assets"}));
    // Without its own path the game looks only where it was started.
    EXPECT_EQ(dataPlaces(scratch.path(), ""), std::vector<fs::path>{scratch.path()});
    // Started in the source tree the build names, that folder is looked in once.
    const Machine m;
    m.nameSource(m.working.string() + "\n");
    EXPECT_EQ(dataPlaces(m.working, m.executable), (std::vector<fs::path>{m.working, m.installed}));
}

TEST(DataLocation, BrokenOrHostileSourceTreeFilesNameNoFolder) {
    struct Case {
        const char* name;
        std::string content;
        const char* expected; // relative to the scratch root; null: no source tree
    };
    const Machine m;
    const std::string absolute = m.source.string();
    const Case cases[] = {
        {"as the build writes it", absolute + "\n", "src/oskra"},
        {"without an end of line", absolute, "src/oskra"},
        {"with a CR LF end of line", absolute + "\r\n", "src/oskra"},
        {"only the first line counts", absolute + "\n/somewhere/else\n", "src/oskra"},
        {"relative to the binary's folder", "../../src/oskra\n", "src/oskra"},
        {"empty", "", nullptr},
        {"an empty first line", "\n" + absolute + "\n", nullptr},
        {"a NUL inside", absolute + std::string("\0x", 2) + "\n", nullptr},
        {"longer than any path", "/" + std::string(8192, 'a') + "\n", nullptr},
        {"a megabyte without an end of line", std::string(1 << 20, 'x'), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.nameSource(c.content);
        const std::optional<fs::path> named = sourceTreeOf(m.executable);
        if (c.expected == nullptr) {
            EXPECT_FALSE(named.has_value()) << *named;
        } else {
            ASSERT_TRUE(named.has_value());
            EXPECT_EQ(*named, m.root / c.expected);
        }
    }
    // No file, or a folder in its place.
    const Machine bare;
    EXPECT_FALSE(sourceTreeOf(bare.executable).has_value());
    bare.scratch.write("usr/games/oskra-source-dir/readme", absolute);
    EXPECT_FALSE(sourceTreeOf(bare.executable).has_value());
    EXPECT_EQ(dataPlaces(bare.working, bare.executable),
              (std::vector<fs::path>{bare.working, bare.installed}));
}

TEST(DataLocation, PlayersOwnSettingsFileComesBeforeTheDatas) {
    ScratchDir scratch;
    const std::string xdg = scratch.path() + "/xdg";
    const std::string home = scratch.path() + "/home";
    const std::string xdgFile = xdg + "/oskra/settings.ini";
    const std::string homeFile = home + "/.config/oskra/settings.ini";
    const std::string emptyHome = scratch.path() + "/nobody";
    const std::string fifoHome = scratch.path() + "/fifo";
    const std::string deviceHome = scratch.path() + "/device";
    scratch.write("xdg/oskra/settings.ini", "[window]\nwidth = 640\n");
    scratch.write("home/.config/oskra/settings.ini", "[window]\nwidth = 800\n");
    scratch.write("nobody/.config/oskra/settings.ini/readme", "a folder, not a file");
    fs::create_directories(fifoHome + "/oskra");
    ASSERT_EQ(mkfifo((fifoHome + "/oskra/settings.ini").c_str(), 0600), 0);
    fs::create_directories(deviceHome + "/oskra");
    fs::create_symlink("/dev/zero", deviceHome + "/oskra/settings.ini");
    const std::string instead = "! Using Assets/settings.ini instead.\n";
    struct Case {
        const char* name;
        const char* xdgConfigHome;
        const char* home;
        std::string expected;
        std::string warning;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME first", xdg.c_str(), home.c_str(), xdgFile, ""},
        {"then ~/.config", nullptr, home.c_str(), homeFile, ""},
        {"a relative XDG_CONFIG_HOME is ignored", "xdg", home.c_str(), homeFile, ""},
        {"no file under XDG_CONFIG_HOME: the data's", emptyHome.c_str(), home.c_str(),
         kSettingsPath, ""},
        {"a folder in the file's place: the data's", nullptr, emptyHome.c_str(), kSettingsPath,
         "WARNING: " + emptyHome + "/.config/oskra/settings.ini is a directory, not a file" +
             instead},
        {"a FIFO in the file's place: the data's, and the FIFO is not opened", fifoHome.c_str(),
         home.c_str(), kSettingsPath,
         "WARNING: " + fifoHome + "/oskra/settings.ini is a FIFO, not a file" + instead},
        {"a link to a device: the data's", deviceHome.c_str(), home.c_str(), kSettingsPath,
         "WARNING: " + deviceHome + "/oskra/settings.ini is a device, not a file" + instead},
        {"nothing set: the data's", nullptr, nullptr, kSettingsPath, ""},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        EXPECT_EQ(settingsFile(c.xdgConfigHome, c.home, out), c.expected) << c.name;
        EXPECT_EQ(out.str(), c.warning) << c.name;
    }
    // The chosen file is the one read.
    std::ostringstream out;
    EXPECT_EQ(loadSettings(settingsFile(xdg.c_str(), home.c_str(), out), out).width, 640);
    EXPECT_EQ(out.str(), "");
}

} // namespace
