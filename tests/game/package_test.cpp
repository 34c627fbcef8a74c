// The game as a player installs it: the Debian package built from this tree and unpacked into a
// scratch root holds the binary, the data, a desktop entry and an icon, depends on the packages
// of every library the binary links and passes lintian; started from an unrelated directory the
// installed binary finds its data and the player's own settings, prints its start-up without a
// failure, draws the lit mine, quits on Escape and writes nothing.
#include "GameProcess.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kDataFolders[] = {"Shader", "Models", "Animation", "PhysX", "Assets"};

const char* const kPlayerSettings = "[window]\n"
                                    "width = 320\n"
                                    "height = 180\n";

// The package strips the binary, so in a sanitizer build the leak checker cannot name the game
// record it keeps on purpose; the unstripped game's leaks are checked by its own tests. The
// sanitizer run's other options stay: without them the runtime refuses the preloaded helper.
const char* const kNoLeakCheck = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"";

// Every file below `root`, as paths relative to it.
std::set<std::string> filesBelow(const fs::path& root) {
    std::set<std::string> files;
    if (!fs::exists(root)) {
        return files;
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) {
            files.insert(fs::relative(entry.path(), root).string());
        }
    }
    return files;
}

// Package names of a Depends field: "a (>= 1), b | c" gives a, b and c.
std::set<std::string> packageNames(const std::string& field) {
    std::set<std::string> names;
    std::string token;
    std::istringstream in(field);
    while (in >> token) {
        if (token.front() == '(' || token.back() == ')' || token == "|") {
            continue;
        }
        while (!token.empty() && token.back() == ',') {
            token.pop_back();
        }
        names.insert(token);
    }
    return names;
}

class InstalledPackage : public ::testing::Test {
protected:
    // Builds the package with CPack from the test build, or takes the one ctest built for this
    // run (each test runs in a process of its own there, and a package takes seconds to make),
    // and unpacks it into a scratch root.
    static void SetUpTestSuite() {
        scratch_ = new ScratchDir();
        cpackOutput_ = new std::string();
        deb_ = new std::string(packageOf(kRunsPackage));
        if (deb_->empty() || fs::last_write_time(*deb_) < fs::last_write_time(OSKRA_GAME_EXE)) {
            const std::string out = scratch_->path() + "/package";
            runCommand("cd '" + scratch_->path() + "' && cpack -G DEB -B '" + out +
                           "' --config '" OSKRA_BINARY_DIR "/CPackConfig.cmake' 2>&1",
                       *cpackOutput_);
            *deb_ = packageOf(out);
        }
        root_ = new fs::path(fs::path(scratch_->path()) / "root");
        if (!deb_->empty()) {
            std::string ignored;
            runCommand("dpkg-deb -x '" + *deb_ + "' '" + root_->string() + "'", ignored);
        }
    }
    static void TearDownTestSuite() {
        delete root_;
        delete deb_;
        delete cpackOutput_;
        delete scratch_;
    }
    void SetUp() override { ASSERT_FALSE(deb_->empty()) << *cpackOutput_; }

    // The .deb in `folder`, or an empty string.
    static std::string packageOf(const std::string& folder) {
        std::error_code missing;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, missing)) {
            if (entry.path().extension() == ".deb") {
                return entry.path().string();
            }
        }
        return "";
    }
    static constexpr const char* kRunsPackage = OSKRA_BINARY_DIR "/test-package";

    static std::string field(const std::string& name) {
        std::string value;
        runCommand("dpkg-deb -f '" + *deb_ + "' " + name, value);
        return value.substr(0, value.find_last_not_of('\n') + 1);
    }

    static ScratchDir* scratch_;
    static std::string* cpackOutput_;
    static std::string* deb_;
    static fs::path* root_;
};

ScratchDir* InstalledPackage::scratch_ = nullptr;
std::string* InstalledPackage::cpackOutput_ = nullptr;
std::string* InstalledPackage::deb_ = nullptr;
fs::path* InstalledPackage::root_ = nullptr;

TEST_F(InstalledPackage, HoldsTheGameItsDataADesktopEntryAndAnIcon) {
    EXPECT_EQ(field("Package"), "oskra");
    EXPECT_EQ(field("Section"), "games");
    const fs::path binary = *root_ / "usr/games/oskra";
    ASSERT_TRUE(fs::is_regular_file(binary));
    EXPECT_NE(fs::status(binary).permissions() & fs::perms::others_exec, fs::perms::none);
    // Only the game: the build's file naming its source tree stays in the build folder.
    EXPECT_EQ(filesBelow(*root_ / "usr/games"), std::set<std::string>{"oskra"});

    // The data, file for file, as the game reads it from the repository.
    const fs::path data = *root_ / "usr/share/oskra";
    for (const char* folder : kDataFolders) {
        SCOPED_TRACE(folder);
        const std::set<std::string> shipped = filesBelow(data / folder);
        EXPECT_EQ(shipped, filesBelow(sourcePath(folder)));
        for (const std::string& file : shipped) {
            EXPECT_TRUE(readWholeFile(data / folder / file) ==
                        readWholeFile(fs::path(sourcePath(folder)) / file))
                << file;
        }
    }

    const std::string entry = "\n" + readWholeFile(*root_ / "usr/share/applications/oskra.desktop");
    for (const char* line : {"[Desktop Entry]", "Type=Application", "Name=Oskra", "Exec=oskra",
                             "Icon=oskra", "Terminal=false"}) {
        EXPECT_NE(entry.find(std::string("\n") + line + "\n"), std::string::npos) << line << " in\n"
                                                                                  << entry;
    }
    // The icon theme finds it by its name and size: a 256 x 256 PNG.
    const std::string icon =
        readWholeFile(*root_ / "usr/share/icons/hicolor/256x256/apps/oskra.png");
    ASSERT_GT(icon.size(), 24u);
    EXPECT_EQ(icon.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(icon.substr(12, 4), "IHDR");
    EXPECT_EQ(icon.substr(16, 8), std::string("\0\0\1\0\0\0\1\0", 8));
}

TEST_F(InstalledPackage, DependsOnThePackageOfEveryLibraryTheBinaryLinks) {
    const std::set<std::string> depends = packageNames(field("Depends"));
    std::string needed;
    ASSERT_EQ(runCommand("readelf -d '" + (*root_ / "usr/games/oskra").string() +
                             "' | sed -n 's/.*Shared library: \\[\\(.*\\)\\]/\\1/p'",
                         needed),
              0);
    const std::vector<std::string> libraries = splitLines(needed);
    ASSERT_GE(libraries.size(), 5u) << needed;
    for (const std::string& library : libraries) {
        // "libfoo1:amd64: /usr/lib/.../libfoo.so.1", one line per owner of a file of that name.
        std::string owners;
        runCommand("dpkg -S '*/" + library + "' 2>/dev/null | cut -d: -f1", owners);
        bool covered = false;
        for (const std::string& owner : splitLines(owners)) {
            covered = covered || depends.count(owner) != 0;
        }
        EXPECT_TRUE(covered) << library << " comes from " << owners << "but Depends is "
                             << field("Depends");
    }
}

TEST_F(InstalledPackage, LintianReportsNoErrors) {
    std::string report;
    runCommand("command -v lintian >/dev/null || echo 'lintian missing: run tools/install-deps.sh';"
               "lintian --tag-display-limit 0 '" +
                   *deb_ + "' 2>&1",
               report);
    for (const std::string& line : splitLines(report)) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
        EXPECT_EQ(line.find("lintian missing"), std::string::npos) << line;
    }
}

TEST_F(InstalledPackage, StartsFromAnUnrelatedDirectoryAndDrawsTheMine) {
    const fs::path elsewhere = fs::path(scratch_->path()) / "elsewhere";
    const fs::path config = fs::path(scratch_->path()) / "config";
    const fs::path run = fs::path(scratch_->path()) / "run";
    fs::create_directories(elsewhere);
    scratch_->write("config/oskra/settings.ini", kPlayerSettings);
    const std::set<std::string> installed = filesBelow(*root_);

    scratch_->write("run/play.sh",
                    drivingScript("env -C '" + elsewhere.string() + "' " + kNoLeakCheck +
                                  " XDG_CONFIG_HOME='" + config.string() + "' '" +
                                  (*root_ / "usr/games/oskra").string() + "'"));
    std::string script;
    runCommand("cd '" + run.string() + "' && " + xvfbRun("-screen 0 640x480x24") +
                   " sh play.sh 2>&1",
               script);
    const std::vector<std::string> log = splitLines(readWholeFile(run / "game.log"));

    // The installed data, read from where the package put it; the player's settings file, so no
    // warning about the data's.
    EXPECT_EQ(startUpMilestones(log), expectedStartUp((*root_ / "usr/share/oskra").string()));
    EXPECT_EQ(failureLines(log), std::vector<std::string>{});
    for (const std::string& line : log) {
        EXPECT_NE(line.rfind("WARNING", 0), 0u) << line;
    }
    EXPECT_NE(script.find("geometry=320x180"), std::string::npos) << script;

    const Image image = readPpm((run / "window.ppm").string());
    ASSERT_EQ(image.width, 320) << script;
    const FrameStats frame = frameStats(image);
    EXPECT_GT(frame.colours, 500u);
    EXPECT_GT(frame.warm, frame.pixels / 10) << "mean brightness " << frame.brightness;
    EXPECT_NE(script.find("status=0"), std::string::npos) << script;

    // Nothing written: not where it was started, not beside the settings, not in its install.
    EXPECT_EQ(filesBelow(elsewhere), std::set<std::string>{});
    EXPECT_EQ(filesBelow(config), std::set<std::string>{"oskra/settings.ini"});
    EXPECT_EQ(filesBelow(*root_), installed);
}

// The menu as a player meets it in the installed game: 2 opens it over the frozen mine, the
// options change at once and the choice is written to the player's own settings file, beside
// their own lines, and nowhere else. (The pad's Start goes through the same pause; without a
// joystick device under Xvfb it is tested through the pad's poller in test_app.)
TEST_F(InstalledPackage, OpensTheMenuOn2AndSavesAChoiceToThePlayersOwnFile) {
    const fs::path elsewhere = fs::path(scratch_->path()) / "menu-elsewhere";
    const fs::path config = fs::path(scratch_->path()) / "menu-config";
    const fs::path run = fs::path(scratch_->path()) / "menu-run";
    fs::create_directories(elsewhere);
    const std::string own = "; the player's own notes\n"
                            "[window]\n"
                            "width = 640\n"
                            "height = 360\n"
                            "[mods]\n"
                            "colour = blue\n"
                            // A quality of the player's own: without one, a first start on a
                            // slow machine picks and saves a cheaper one before the menu opens.
                            "[graphics]\n"
                            "quality = low\n";
    scratch_->write("menu-config/oskra/settings.ini", own);
    const std::set<std::string> installed = filesBelow(*root_);

    // Pause, then Options > Sound > Mute, back (which saves), and a picture of each step.
    const std::string actions = R"sh(
shot() {
    sleep 3
    import -window root screen.png
    convert screen.png -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}
xdotool key 2
shot menu.ppm
xdotool key Down Down Return
sleep 1
xdotool key Return
sleep 1
xdotool key Down Down Down Return
shot sound.ppm
xdotool key BackSpace
sleep 2
)sh";
    scratch_->write("menu-run/play.sh",
                    drivingScript("env -C '" + elsewhere.string() + "' " + kNoLeakCheck +
                                      " XDG_CONFIG_HOME='" + config.string() + "' '" +
                                      (*root_ / "usr/games/oskra").string() + "'",
                                  actions));
    std::string script;
    runCommand("cd '" + run.string() + "' && " + xvfbRun("-screen 0 800x600x24") +
                   " sh play.sh 2>&1",
               script);
    const std::vector<std::string> log = splitLines(readWholeFile(run / "game.log"));
    EXPECT_EQ(failureLines(log), std::vector<std::string>{});
    EXPECT_NE(script.find("status=0"), std::string::npos) << script;

    // The menu: a dark warm panel with light text in the middle of the frozen mine.
    const Image game = readPpm((run / "window.ppm").string());
    const Image menu = readPpm((run / "menu.ppm").string());
    ASSERT_EQ(menu.width, 640) << script;
    ASSERT_EQ(game.width, 640) << script;
    size_t panel = 0, letters = 0;
    for (int y = menu.height / 4; y < menu.height * 3 / 4; ++y) {
        for (int x = menu.width / 5; x < menu.width * 4 / 5; ++x) {
            const uint8_t* c = &menu.rgb[(size_t(y) * size_t(menu.width) + size_t(x)) * 3];
            panel += (c[0] < 60 && c[1] < 50 && c[0] > c[2] + 6) ? 1 : 0;
            letters += (c[0] > 180 && c[1] > 150) ? 1 : 0;
        }
    }
    const size_t middle = size_t(menu.width * 3 / 5) * size_t(menu.height / 2);
    EXPECT_GT(panel, middle / 4) << "panel " << panel << " of " << middle;
    EXPECT_GT(letters, 100u);
    EXPECT_NE(readPpm((run / "sound.ppm").string()).rgb, menu.rgb);

    // The choice, saved where the player's settings live, with their own lines kept.
    const std::string saved = readWholeFile(config / "oskra/settings.ini");
    EXPECT_EQ(saved.rfind("; the player's own notes\n[window]\nwidth = 640\nheight = 360\n", 0), 0u)
        << saved;
    EXPECT_NE(saved.find("[mods]\ncolour = blue\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nmute = true\n"), std::string::npos) << saved;
    const std::string savedLine = "Settings saved to " + (config / "oskra/settings.ini").string();
    EXPECT_EQ(std::count(log.begin(), log.end(), savedLine), 1) << script;

    // Nothing else written: no stray new file beside it, nothing where it started or installed.
    EXPECT_EQ(filesBelow(config), std::set<std::string>{"oskra/settings.ini"});
    EXPECT_EQ(filesBelow(elsewhere), std::set<std::string>{});
    EXPECT_EQ(filesBelow(*root_), installed);
}

} // namespace
