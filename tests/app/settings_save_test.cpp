// The player's choices written to the settings file: a round trip through the game's own readers
// keeps every choice and every line the game does not own; a save that fails at any step leaves
// the old file whole and says why; hostile option values fall back with a warning.
#include "app/input/InputState.h"
#include "app/input/KeyNames.h"
#include "app/options/PlayerOptions.h"
#include "app/options/PlayerSettings.h"
#include "app/options/Settings.h"
#include "app/options/SettingsFile.h"
#include "support/TestUtil.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Shared by several tests as both the old file and the expected untouched bytes. It holds lines
// the save must carry over unchanged: a leading comment, a comment trailing a value, a section the
// game has no keys in ([mods]), an upper-case key name and a comment inside a section.
const char* const kPlayerFile = "; my own notes\n"
                                "[window]\n"
                                "width = 1280\n"
                                "height = 720   ; the laptop\n"
                                "\n"
                                "[mods]\n"
                                "colour = blue\n"
                                "\n"
                                "[shader]\n"
                                "SHADOW = off\n"
                                "# a comment inside a section\n";

TEST(SettingsSave, ARoundTripKeepsEveryChoiceAndEveryLineTheGameDoesNotOwn) {
    ScratchDir dir;
    // The returned path is used for both loading and saving, so the save replaces the very file
    // that was read.
    const std::string path = dir.write("oskra/settings.ini", kPlayerFile);
    std::ostringstream out;
    // Start-up reads the same file twice: loadSettings for the base settings, then
    // readPlayerOptions on the loaded text for the player's choices. The test repeats both so the
    // round trip goes through the real readers.
    Settings settings = loadSettings(path, out);
    SettingsFile file;
    std::string problem;
    // ASSERT stops here because every later step relies on file.text() holding the loaded lines.
    ASSERT_TRUE(file.load(path, problem)) << problem;
    readPlayerOptions(file.text(), settings, out);
    EXPECT_EQ(out.str(), "");
    // SHADOW = off was read even though the key is upper-case, so the later check that SHADOW is
    // gone shows the key was rewritten in place.
    EXPECT_FALSE(settings.shadow);

    // Change a choice of each kind.
    settings.width = 1920;
    settings.height = 1080;
    settings.shadow = true;
    settings.brightness = glm::vec3(0.25f);
    settings.fullscreen = true;
    settings.vsync = true;
    settings.masterVolume = 0.35f;
    settings.muted = true;
    settings.musicVolume = 0.4f;
    settings.effectsVolume = 0.6f;
    settings.mouseSensitivity = 1.75f;
    settings.invertMouseY = true;
    settings.pad.invertY = true;
    settings.pad.lookRate = 200.0f;
    settings.pad.deadZoneScale = 1.5f;
    settings.frameCap = 144;
    settings.hints = false;
    // Jump is bound to a new key, and Pause and ShowHazards trade keys. The read-back below
    // expects Pause on 1 and ShowHazards on 2, so each must keep the other's old key.
    settings.keys.bind(KeyAction::Jump, GLFW_KEY_J);
    settings.keys.swap(KeyAction::Pause, KeyAction::ShowHazards);
    // An empty second argument means there is no other file to start from. The empty return is
    // success, and success logs one line naming the path.
    ASSERT_EQ(savePlayerChoices(path, "", settings, out), "");
    EXPECT_EQ(out.str(), "Settings saved to " + path + "\n");

    // Read back by the game's start-up readers.
    std::ostringstream warnings;
    // A fresh Settings built only from the saved file, so every value checked below had to pass
    // through the file.
    Settings again = loadSettings(path, warnings);
    SettingsFile saved;
    ASSERT_TRUE(saved.load(path, problem));
    readPlayerOptions(saved.text(), again, warnings);
    EXPECT_EQ(warnings.str(), "");
    EXPECT_EQ(again.width, 1920);
    EXPECT_EQ(again.height, 1080);
    EXPECT_TRUE(again.fullscreen);
    EXPECT_TRUE(again.shadow);
    // normalMap was never changed above, so it must come back as it was read, not as something the
    // save invented.
    EXPECT_TRUE(again.normalMap);
    EXPECT_EQ(again.brightness, glm::vec3(0.25f));
    EXPECT_TRUE(again.vsync);
    EXPECT_FLOAT_EQ(again.masterVolume, 0.35f);
    EXPECT_TRUE(again.muted);
    EXPECT_FLOAT_EQ(again.musicVolume, 0.4f);
    EXPECT_FLOAT_EQ(again.effectsVolume, 0.6f);
    EXPECT_FLOAT_EQ(again.mouseSensitivity, 1.75f);
    EXPECT_TRUE(again.invertMouseY);
    EXPECT_TRUE(again.pad.invertY);
    EXPECT_FLOAT_EQ(again.pad.lookRate, 200.0f);
    EXPECT_FLOAT_EQ(again.pad.deadZoneScale, 1.5f);
    EXPECT_EQ(again.frameCap, 144);
    EXPECT_FALSE(again.hints);
    EXPECT_EQ(again.keys.keyFor(KeyAction::Jump), GLFW_KEY_J);
    EXPECT_EQ(again.keys.keyFor(KeyAction::Pause), GLFW_KEY_1);
    EXPECT_EQ(again.keys.keyFor(KeyAction::ShowHazards), GLFW_KEY_2);

    // The player's own lines are still there, in their places; the changed keys were rewritten
    // where they stood (the upper-case SHADOW included), not added a second time.
    const std::string text = readWholeFile(path);
    // A rewritten value keeps the player's comment after it.
    EXPECT_EQ(
        text.rfind("; my own notes\n[window]\nwidth = 1920\nheight = 1080   ; the laptop\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("\n[mods]\ncolour = blue\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n# a comment inside a section\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("SHADOW"), std::string::npos) << text;
    EXPECT_EQ(text.find("shadow = true"), text.rfind("shadow = true"));

    // Saving the same choices again gives the same bytes.
    ASSERT_EQ(savePlayerChoices(path, "", again, out), "");
    EXPECT_EQ(readWholeFile(path), text);
}

// The player's file does not exist yet, so the save starts from the shipped data file. Its
// contents are copied into the target, and the data file's bytes stay exactly as they were.
TEST(SettingsSave, TheFirstSaveStartsFromTheFileTheGameReadAndNeverWritesIt) {
    ScratchDir dir;
    const std::string data = dir.write("data/Assets/settings.ini", kPlayerFile);
    // Neither config nor config/oskra exists, so the save must create the folders before writing.
    const std::string target = dir.path() + "/config/oskra/settings.ini";
    std::ostringstream out;
    Settings settings = loadSettings(data, out);
    settings.muted = true;
    ASSERT_EQ(savePlayerChoices(target, data, settings, out), "");
    EXPECT_EQ(readWholeFile(data), kPlayerFile);
    EXPECT_NE(readWholeFile(target).find("colour = blue"), std::string::npos);
    // The choice is stored under the file key "mute", not under the field name.
    EXPECT_NE(readWholeFile(target).find("mute = true"), std::string::npos);
}

TEST(SettingsSave, WhereTheFileGoes) {
    // An absolute config folder is used as given. A null or relative one falls back to
    // home/.config. With neither set the result is empty, and saving to an empty path fails with
    // the warning shown below.
    EXPECT_EQ(playerSettingsPath("/x/cfg", "/home/p"), "/x/cfg/oskra/settings.ini");
    EXPECT_EQ(playerSettingsPath(nullptr, "/home/p"), "/home/p/.config/oskra/settings.ini");
    EXPECT_EQ(playerSettingsPath("relative", "/home/p"), "/home/p/.config/oskra/settings.ini");
    EXPECT_EQ(playerSettingsPath(nullptr, nullptr), "");
    std::ostringstream out;
    EXPECT_NE(savePlayerChoices("", "", Settings(), out), "");
    EXPECT_EQ(out.str().rfind("WARNING: could not save the settings", 0), 0u) << out.str();
}

// Faults at each step of a save. The old file must be whole afterwards, no stray new file may
// be left beside it, and the reason must name what happened.
TEST(SettingsSave, AFailedSaveLeavesTheOldFileWholeAndSaysWhy) {
    struct Case {
        const char* what;
        const char* reason;
        // The lambdas have no captures, so they convert to this plain function pointer. Each one
        // patches a single operation of an otherwise real FileOps.
        void (*breakIt)(FileOps& ops);
    };
    const Case cases[] = {
        {"a read-only folder", "Read-only file system",
         [](FileOps& ops) {
             ops.makeTemp = [](std::string&) {
                 // The failure text is expected to contain the system's message for the errno that
                 // the failed call set.
                 errno = EROFS;
                 return -1;
             };
         }},
        {"a full disk", "No space left on device",
         [](FileOps& ops) {
             // The first write goes half through, the second finds the disk full.
             auto calls = std::make_shared<int>(0);
             const auto real = systemFileOps().write;
             ops.write = [calls, real](int fd, const char* data, size_t size) -> ssize_t {
                 if ((*calls)++ == 0) {
                     return real(fd, data, size / 2);
                 }
                 errno = ENOSPC;
                 return -1;
             };
         }},
        {"a write cut short without an error", "writing stopped after",
         [](FileOps& ops) { ops.write = [](int, const char*, size_t) -> ssize_t { return 0; }; }},
        {"a flush that fails", "Input/output error",
         [](FileOps& ops) {
             ops.sync = [](int) {
                 errno = EIO;
                 return -1;
             };
         }},
        {"a rename that fails", "Permission denied",
         [](FileOps& ops) {
             ops.rename = [](const char*, const char*) {
                 errno = EACCES;
                 return -1;
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string path = dir.write("oskra/settings.ini", kPlayerFile);
        FileOps ops = systemFileOps();
        c.breakIt(ops);
        // 4096 bytes, so the half write in the full-disk case leaves real partial data in the
        // temporary file.
        const std::string failure = saveAtomically(path, std::string(4096, 'x'), ops);
        EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
        EXPECT_EQ(readWholeFile(path), kPlayerFile);
        // Only regular files are counted. The old settings.ini must be the only one, so any
        // temporary file has to be removed on each failure path.
        size_t files = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() + "/oskra")) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        EXPECT_EQ(files, 1u) << "a half-written file was left behind";
    }
}

TEST(SettingsSave, RealFileSystemFaultsLeaveWhatWasThere) {
    ScratchDir dir;
    std::ostringstream out;

    // A directory where the file should be.
    fs::create_directories(dir.path() + "/a/oskra/settings.ini/inside");
    // An absolute config folder does not need a home folder, so null is fine here.
    const std::string inTheWay = playerSettingsPath((dir.path() + "/a").c_str(), nullptr);
    const std::string failure = savePlayerChoices(inTheWay, "", Settings(), out);
    // The directory is reported as such, and the directory and its contents must survive the save.
    EXPECT_EQ(failure, inTheWay + " is a directory, not a file");
    EXPECT_TRUE(fs::is_directory(inTheWay + "/inside"));
    EXPECT_NE(out.str().find("WARNING: could not save the settings to " + inTheWay),
              std::string::npos)
        << out.str();
    // The warning tells the player that nothing was overwritten.
    EXPECT_NE(out.str().find("The old file is kept."), std::string::npos);

    // A file where the folder should be.
    dir.write("b/oskra", "not a folder");
    const std::string blocked = playerSettingsPath((dir.path() + "/b").c_str(), nullptr);
    // b/oskra is a file, so the folder cannot be created. The save fails, and that file keeps its
    // text.
    EXPECT_NE(savePlayerChoices(blocked, "", Settings(), out), "");
    EXPECT_EQ(readWholeFile(dir.path() + "/b/oskra"), "not a folder");

    // A folder without write permission (root writes anyway, so only when not root).
    if (geteuid() != 0) {
        const std::string path = dir.write("c/oskra/settings.ini", kPlayerFile);
        // Read and execute only: the existing file can be read, but no temporary file can be
        // created beside it.
        fs::permissions(dir.path() + "/c/oskra", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_NE(saveAtomically(path, "x"), "");
        EXPECT_EQ(readWholeFile(path), kPlayerFile);
        // The EXPECTs above do not abort the test, so this always runs and hands back write
        // permission.
        fs::permissions(dir.path() + "/c/oskra", fs::perms::owner_all);
    }
}

// A FIFO or a link to a device where the player's file should be is not written through (that
// would hang or feed the device) nor replaced by the rename: the save says why and leaves it.
TEST(SettingsSave, AFifoOrADeviceInTheFilesPlaceIsLeftAsItIs) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        const char* why;
        fs::file_type stays;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         " is a FIFO, not a file", fs::file_type::fifo},
        {"a link to /dev/null",
         [](const std::string& path) { fs::create_symlink("/dev/null", path); },
         " is a device, not a file", fs::file_type::symlink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        // The data file acts as the source of a first save. The last check in the loop proves it
        // is never written.
        const std::string data = dir.write("data/Assets/settings.ini", kPlayerFile);
        fs::create_directories(dir.path() + "/config/oskra");
        const std::string target = playerSettingsPath((dir.path() + "/config").c_str(), nullptr);
        c.make(target);
        std::ostringstream out;
        Settings settings = loadSettings(data, out);
        settings.muted = true;
        const std::string failure = savePlayerChoices(target, data, settings, out);
        EXPECT_EQ(failure, target + c.why);
        EXPECT_NE(out.str().find("WARNING: could not save the settings to " + target + ": " +
                                 target + c.why + ". The old file is kept."),
                  std::string::npos)
            << out.str();
        // symlink_status does not follow the link. The link itself must still be a link, not a
        // regular file renamed over it.
        EXPECT_EQ(fs::symlink_status(target).type(), c.stays);
        // Exactly one entry in the folder: the FIFO or the link, and no temporary file.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() + "/config/oskra"),
                                fs::directory_iterator()),
                  1)
            << "a new file was left beside it";
        EXPECT_EQ(readWholeFile(data), kPlayerFile);
    }
}

TEST(SettingsSave, TheNewFileKeepsTheOldOnesPermissions) {
    ScratchDir dir;
    const std::string path = dir.write("settings.ini", "[window]\n");
    // Mode 0600 is set before the save. Because the save replaces the file with a new one, the
    // mode must be copied over for this check to pass.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(saveAtomically(path, "[window]\nwidth = 800\n"), "");
    // Masking with perms::all drops bits that are not permissions before comparing.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(SettingsSave, EditingKeepsOtherLinesAndDropsSecondCopies) {
    struct Case {
        const char* before;
        const char* section;
        const char* key;
        const char* after;
    };
    // Cases show that a missing section is added after a blank line, and a missing key goes at the
    // end of its section, before a blank line. Line endings are kept. A key with another case or a
    // colon is rewritten as "key = 9" and keeps a comment set off by whitespace, while ";no space"
    // is dropped. Later copies are removed, though a repeated header stays. Commented or longer
    // keys do not match.
    const Case cases[] = {
        {"", "window", "width", "[window]\nwidth = 9\n"},
        {"[shader]\nshadow = on\n", "window", "width",
         "[shader]\nshadow = on\n\n[window]\nwidth = 9\n"},
        {"[window]\nheight = 5\n\n[x]\n", "window", "width",
         "[window]\nheight = 5\nwidth = 9\n\n[x]\n"},
        {"[Window]\nWidth: 3 ; old\n", "window", "width", "[Window]\nwidth = 9 ; old\n"},
        {"[window]\r\nwidth = 3\t; tab\r\n", "window", "width", "[window]\r\nwidth = 9\t; tab\r\n"},
        {"[window]\r\nwidth = 3;no space\r\n", "window", "width", "[window]\r\nwidth = 9\r\n"},
        {"[window]\r\nheight = 3\r\n", "window", "width",
         "[window]\r\nheight = 3\r\nwidth = 9\r\n"},
        {"[shader]\r\nshadow = on\r\n", "window", "width",
         "[shader]\r\nshadow = on\r\n\r\n[window]\r\nwidth = 9\r\n"},
        {"[window]\nwidth = 1\nwidth = 2\n[window]\nwidth = 3\n", "window", "width",
         "[window]\nwidth = 9\n[window]\n"},
        {"[window]\n; width = 1\n", "window", "width", "[window]\n; width = 1\nwidth = 9\n"},
        {"[window]\nwidthx = 1\n", "window", "width", "[window]\nwidthx = 1\nwidth = 9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        ScratchDir dir;
        SettingsFile file;
        std::string problem;
        // The result of load is not checked, because every case writes a readable file first.
        file.load(dir.write("s.ini", c.before), problem);
        file.set(c.section, c.key, "9");
        EXPECT_EQ(file.text(), c.after);
    }
}

TEST(SettingsSave, OnlyARegularFileOfSensibleSizeIsRead) {
    ScratchDir dir;
    SettingsFile file;
    std::string problem;
    // A missing file, a directory and an oversized file all fail. Only the directory's message is
    // checked here.
    EXPECT_FALSE(file.load(dir.path() + "/missing.ini", problem));
    fs::create_directories(dir.path() + "/folder.ini");
    EXPECT_FALSE(file.load(dir.path() + "/folder.ini", problem));
    EXPECT_EQ(problem, dir.path() + "/folder.ini is a directory, not a file");
    EXPECT_FALSE(
        file.load(dir.write("big.ini", std::string(SettingsFile::kMaxBytes + 1, ';')), problem));
    // Nothing from the oversized file ends up in lines.
    EXPECT_TRUE(file.lines.empty());
    // The limit is inclusive: exactly kMaxBytes loads.
    EXPECT_TRUE(
        file.load(dir.write("fits.ini", std::string(SettingsFile::kMaxBytes, ';')), problem));
}

TEST(SettingsSave, HostileOptionValuesKeepTheirDefaultsWithAWarning) {
    struct Case {
        const char* file;
        const char* warned; // a key named in the warning, or "" for none
    };
    // Each case is one bad value. Afterwards every option, keys included, must still hold its
    // default, so one bad line changes nothing else.
    const Case cases[] = {
        {"[sound]\nmaster_volume = 2\n", "master_volume"},
        {"[sound]\nmusic_volume = nan\n", "music_volume"},
        {"[sound]\neffects_volume = -0.5\n", "effects_volume"},
        {"[sound]\nmute = perhaps\n", "mute"},
        {"[controls]\nmouse_sensitivity = 1e30\n", "mouse_sensitivity"},
        {"[controls]\npad_look_speed = fast\n", "pad_look_speed"},
        {"[controls]\npad_dead_zone = 0\n", "pad_dead_zone"},
        {"[window]\nframe_cap = 7\n", "frame_cap"},
        {"[keys]\njump = NOT_A_KEY\n", "jump"},
        {"[keys]\njump = UP\n", "jump"},                  // a fixed second key
        {"[keys]\njump = W\n", "jump"},                   // walk_forward's
        {"[keys]\njump = W\nwalk_forward = SPACE\n", ""}, // a swap is fine
        {"[keys]\njump = q\n", ""},
        {"[keys]\nquit = Q\n", "quit"},
        {"[keys]\njump = ESCAPE\n", "jump"}, // names in any case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Settings settings;
        std::ostringstream out;
        readPlayerOptions(c.file, settings, out);
        // These cases bind keys on purpose, so allDefault would fail for them. They only check
        // that nothing was warned.
        if (c.warned[0] == '\0') {
            EXPECT_EQ(out.str(), "");
            continue;
        }
        // The warning names the key after the section's closing bracket, as "] key = ".
        EXPECT_NE(out.str().find(std::string("] ") + c.warned + " = "), std::string::npos)
            << out.str();
        const Settings defaults;
        EXPECT_EQ(settings.masterVolume, defaults.masterVolume);
        EXPECT_EQ(settings.muted, defaults.muted);
        EXPECT_EQ(settings.musicVolume, 1.0f);
        EXPECT_EQ(settings.effectsVolume, 1.0f);
        EXPECT_EQ(settings.mouseSensitivity, 1.0f);
        EXPECT_EQ(settings.pad.lookRate, kLookRate);
        EXPECT_EQ(settings.pad.deadZoneScale, 1.0f);
        EXPECT_EQ(settings.frameCap, 0);
        EXPECT_TRUE(settings.keys.allDefault());
    }
    Settings swapped;
    std::ostringstream out;
    // The swap case again, checked this time for the keys it actually binds.
    readPlayerOptions("[keys]\njump = W\nwalk_forward = SPACE\n", swapped, out);
    EXPECT_EQ(swapped.keys.keyFor(KeyAction::Jump), GLFW_KEY_W);
    EXPECT_EQ(swapped.keys.keyFor(KeyAction::WalkForward), GLFW_KEY_SPACE);
}

TEST(KeyNamesTest, EveryKeyWithANameReadsBackAsItself) {
    int named = 0;
    // Every GLFW key code from SPACE to LAST is tried. Codes with no file name are skipped, and
    // each named one must read back as itself and have a label.
    for (int key = GLFW_KEY_SPACE; key <= GLFW_KEY_LAST; ++key) {
        const std::string name = keyFileName(key);
        if (!name.empty()) {
            ++named;
            EXPECT_EQ(keyFromFileName(name), key) << name;
            EXPECT_FALSE(keyLabel(key).empty());
        }
    }
    EXPECT_GT(named, 100);
    // A lower-case file name is accepted, and an empty name gives -1.
    EXPECT_EQ(keyFromFileName("right_bracket"), GLFW_KEY_RIGHT_BRACKET);
    EXPECT_EQ(keyFromFileName(""), -1);
    // A label is what the player sees, so here it is the symbol rather than the name.
    EXPECT_EQ(keyLabel(GLFW_KEY_RIGHT_BRACKET), "]");
}

} // namespace
