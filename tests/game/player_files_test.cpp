// The player's own files through the real game binary, as players (and careless scripts) leave
// them: settings far past a few kilobytes, unreadable, linked into a dotfiles folder, read-only,
// of another owner, written in CRLF with comments, shared by two copies of the game; demos
// recorded over old ones and killed, onto FIFOs and devices, beside a hostile ".part" name. The
// game never loses what the player made and says why when it cannot do what was asked.
// Where the machine allows it, the ownership and permission rows run as the user "nobody".
#include "GameProcess.h"
#include "app/demo/DemoFile.h"
#include "model/FileWriter.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

uid_t ownerOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

// The volume and mute hotkeys in play; the game saves them when it closes.
const char* const kHotkeys = R"sh(
xdotool key bracketright
sleep 1
xdotool key m
sleep 1
)sh";

struct GameRun {
    std::string script; // the driving script's output
    std::string log;    // the game's
};

class PlayerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Open to the unprivileged rows; each row's files are made theirs where it matters.
        fs::permissions(scratch.path(), fs::perms::all);
        fs::create_directories(config());
        fs::permissions(config(), fs::perms::all);
    }
    std::string config() const { return scratch.path() + "/config"; }
    std::string own() const { return config() + "/oskra/settings.ini"; }
    // The demo rows play in a small window, as do the settings rows whose own file can ask for
    // one (height = 240): quick to draw on a busy machine.
    void smallWindow() const { writeWholeFile(own(), "[window]\nwidth = 320\nheight = 180\n"); }
    // The game's data as seen from the folder `name` in the scratch, where a driven row starts
    // it: the same files, but for the data's own settings, which open the small window. Rows that
    // must start without a file of the player's (a new one, a dangling link) then play in it.
    void smallDataIn(const std::string& name) const {
        const std::string folder = scratch.path() + "/" + name;
        fs::create_directories(folder + "/Assets");
        for (const char* data : {"Shader", "Models", "Animation", "PhysX"}) {
            fs::create_directory_symlink(sourcePath(data), folder + "/" + data);
        }
        for (const auto& entry : fs::directory_iterator(sourcePath("Assets"))) {
            if (entry.path().filename() != "settings.ini") {
                fs::create_symlink(entry.path(),
                                   fs::path(folder) / "Assets" / entry.path().filename());
            }
        }
        std::string defaults = readWholeFile(sourcePath("Assets/settings.ini"));
        defaults = std::regex_replace(defaults, std::regex("width = [0-9]+"), "width = 400");
        defaults = std::regex_replace(defaults, std::regex("height = [0-9]+"), "height = 240");
        writeWholeFile(folder + "/Assets/settings.ini", defaults);
    }

    // Whether this machine lets the test run the game as another user: as root, setpriv can, when
    // that user can reach the game and its data (a checkout in a private home folder is out of
    // its reach, and the rows then run as root).
    static bool canDropToNobody() {
        static const bool can =
            ::geteuid() == 0 &&
            std::system((asNobody() + "sh -c \"test -x '" + std::string(OSKRA_GAME_EXE) +
                         "' && test -r '" + sourcePath("Assets/settings.ini") + "'\"")
                            .c_str()) == 0;
        return can;
    }
    static std::string asNobody() {
        return "setpriv --reuid=" + std::to_string(kNobody) +
               " --regid=" + std::to_string(kNobody) + " --clear-groups ";
    }
    // Hands the config folder (and what is in it) to nobody.
    void giveConfigToNobody() const {
        for (const auto& entry : fs::recursive_directory_iterator(config())) {
            ::lchown(entry.path().c_str(), kNobody, kNobody);
        }
        ::lchown(config().c_str(), kNobody, kNobody);
    }

    // The game, as the given user prefix and umask, with the scratch config.
    std::string game(const std::string& arguments, const std::string& user = "",
                     const char* umask = "022") const {
        return "sh -c \"umask " + std::string(umask) + " && exec env HOME='" + scratch.path() +
               "' XDG_CONFIG_HOME='" + config() + "' " + user + "'" + OSKRA_GAME_EXE + "' " +
               arguments + "\"";
    }
    // The game in its own X server, driven by `actions`, from the folder `name` in the scratch.
    GameRun drive(const std::string& name, const std::string& command,
                  const std::string& actions) const {
        const std::string folder = scratch.path() + "/" + name;
        fs::create_directories(folder);
        writeWholeFile(folder + "/play.sh", drivingScript(command, actions));
        GameRun run;
        runCommand("cd '" + folder + "' && " + xvfbRun("-screen 0 800x600x24") + " sh play.sh 2>&1",
                   run.script);
        run.log = readWholeFile(folder + "/game.log");
        return run;
    }
    // The game in its own X server, undriven: a replay runs to its end. Its output.
    std::string undriven(const std::string& command) const {
        std::string output;
        runCommand("cd '" + scratch.path() + "' && SDL_AUDIODRIVER=dummy " +
                       xvfbRun("-screen 0 800x600x24") + " " + command + " 2>&1",
                   output);
        return output;
    }
    // The game where it must refuse before its window opens: no X server, a minute at most.
    int refuse(const std::string& command, std::string& output) const {
        return runCommand("cd '" + scratch.path() + "' && SDL_AUDIODRIVER=dummy timeout 60 " +
                              command + " 2>&1",
                          output);
    }

    ScratchDir scratch;
};

// A player's settings with pages of their own notes, a section of theirs and their values: the
// values are in force at start without a word, and a save keeps every line.
TEST_F(PlayerFiles, AnOverSixtyFourKilobyteSettingsFileIsReadAndKeptWhole) {
    std::string text = "[window]\nwidth = 400\nheight = 240\n\n[mods]\ncolour = blue\n";
    for (int i = 0; i < 1400; ++i) {
        text += "; note " + std::to_string(i) +
                ": the cave is darker than the hall, and the cart runs faster downhill\n";
    }
    text += "[controls]\nmouse_sensitivity = 1.5\n";
    ASSERT_GT(text.size(), 87000u);
    writeWholeFile(own(), text);
    const GameRun run = drive("big", game(""), kMuteFromTheMenu);
    EXPECT_NE(run.script.find("geometry=400x240"), std::string::npos) << run.script;
    EXPECT_EQ(run.log.find("WARNING"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Settings saved to " + own()), std::string::npos) << run.log;
    const std::string after = readWholeFile(own());
    EXPECT_EQ(after.rfind(text, 0), 0u) << "the player's lines were not kept in place";
    EXPECT_NE(after.find("mute = true"), std::string::npos);
    EXPECT_NE(run.script.find("status=0"), std::string::npos) << run.script;
}

// Mode 0200: the game cannot read it, says so at start, and does not save over it.
TEST_F(PlayerFiles, AnUnreadableSettingsFileIsNamedAtStartAndNeverSavedOver) {
    if (!canDropToNobody()) {
        GTEST_SKIP() << "needs root, and a game nobody can reach, to run it as nobody; the "
                        "reader's refusal of an "
                        "unopenable file is tested in test_app (FileWriter, SettingsSave)";
    }
    const std::string text = "[window]\nwidth = 400\n[mine]\nmy = own\n";
    writeWholeFile(own(), text);
    ::chmod(own().c_str(), 0200);
    giveConfigToNobody();
    const GameRun run = drive("unreadable", game("", asNobody()), kMuteFromTheMenu);
    EXPECT_NE(run.log.find("WARNING: " + own() + " cannot be read (Permission denied)!"),
              std::string::npos)
        << run.log;
    EXPECT_EQ(run.log.find("not found!"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("WARNING: could not save the settings to " + own() + ": " + own() +
                           " cannot be read (Permission denied); the game does not save over "
                           "a file it cannot read whole. The old file is kept."),
              std::string::npos)
        << run.log;
    EXPECT_EQ(readWholeFile(own()), text);
    EXPECT_EQ(modeOf(own()), 0200u);
}

// A link into a dotfiles folder, and one whose file is not made yet: the file the link names is
// written, the link stays a link.
TEST_F(PlayerFiles, ASettingsLinkStaysALinkAndTheFileItNamesIsSaved) {
    const std::string user = canDropToNobody() ? asNobody() : "";
    for (bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling" : "existing");
        const std::string dotfiles = scratch.path() + (dangling ? "/dots2" : "/dots1");
        fs::create_directories(dotfiles);
        if (!dangling) {
            writeWholeFile(dotfiles + "/oskra.ini",
                           "; kept in git\n[window]\nwidth = 400\nheight = 240\n");
        }
        fs::remove(own());
        fs::create_directories(config() + "/oskra");
        fs::create_symlink(dotfiles + "/oskra.ini", own());
        if (canDropToNobody()) {
            giveConfigToNobody();
            ::lchown(dotfiles.c_str(), kNobody, kNobody);
            ::lchown((dotfiles + "/oskra.ini").c_str(), kNobody, kNobody);
        }
        const std::string name = dangling ? "link2" : "link1";
        smallDataIn(name);
        const GameRun run = drive(name, game("", user), kMuteFromTheMenu);
        EXPECT_NE(run.log.find("Settings saved to " + own()), std::string::npos) << run.log;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(own())));
        const std::string saved = readWholeFile(dotfiles + "/oskra.ini");
        EXPECT_NE(saved.find("mute = true"), std::string::npos) << saved;
        if (!dangling) {
            EXPECT_EQ(saved.rfind("; kept in git\n[window]\nwidth = 400\nheight = 240\n", 0), 0u)
                << saved;
        }
        EXPECT_TRUE(leftTemporaries(own()).empty());
    }
}

// umask 077 and no file yet: the new file is as private as the folder. A file the player locked
// read-only is not replaced, and the game says so.
TEST_F(PlayerFiles, ANewFileFollowsTheUmaskAndAReadOnlyFileIsKept) {
    const std::string user = canDropToNobody() ? asNobody() : "";
    if (canDropToNobody()) {
        giveConfigToNobody();
    }
    smallDataIn("umask");
    const GameRun fresh = drive("umask", game("", user, "077"), kMuteFromTheMenu);
    EXPECT_NE(fresh.log.find("Settings saved to " + own()), std::string::npos) << fresh.log;
    EXPECT_EQ(modeOf(config() + "/oskra"), 0700u);
    EXPECT_EQ(modeOf(own()), 0600u);

    const std::string locked = "[window]\nwidth = 400\nheight = 240\n";
    writeWholeFile(own(), locked);
    ::chmod(own().c_str(), 0444);
    if (canDropToNobody()) {
        giveConfigToNobody();
    }
    const GameRun run = drive("locked", game("", user), kMuteFromTheMenu);
    EXPECT_NE(run.log.find("WARNING: could not save the settings to " + own() + ": " + own() +
                           " is read-only; it is kept as it is. The old file is kept."),
              std::string::npos)
        << run.log;
    EXPECT_EQ(readWholeFile(own()), locked);
    EXPECT_EQ(modeOf(own()), 0444u);
}

// As root, a file of another user's stays theirs.
TEST_F(PlayerFiles, AFileOfAnotherOwnerKeepsItsOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can save over another user's file";
    }
    writeWholeFile(own(), "[window]\nwidth = 400\nheight = 240\n");
    ::chmod(own().c_str(), 0640);
    ::lchown(own().c_str(), kNobody, kNobody);
    const GameRun run = drive("owner", game(""), kMuteFromTheMenu);
    EXPECT_NE(run.log.find("Settings saved to " + own()), std::string::npos) << run.log;
    EXPECT_EQ(ownerOf(own()), kNobody);
    EXPECT_EQ(modeOf(own()), 0640u);
    EXPECT_NE(readWholeFile(own()).find("mute = true"), std::string::npos);
}

// Inline comments on the keys the menu writes, CRLF line ends, and temporaries a killed save left.
TEST_F(PlayerFiles, CommentsAndLineEndsStayAndOldTemporariesGo) {
    writeWholeFile(
        own(), "[window]\r\nwidth = 400 ; my laptop\r\nheight = 240\r\n[sound]\r\nmute = false   ; "
               "at night\r\n");
    writeWholeFile(own() + ".tmp-Ab12Cd", "half of an old save");
    writeWholeFile(own() + ".tmp-Zz99yY", "");
    // The player's own copy, named like the game's temporaries once were.
    writeWholeFile(own() + ".backup", "[window]\nwidth = 640\n");
    const GameRun run = drive("crlf", game(""), kMuteFromTheMenu);
    EXPECT_NE(run.log.find("Settings saved to " + own()), std::string::npos) << run.log;
    const std::string after = readWholeFile(own());
    EXPECT_EQ(
        after.rfind(
            "[window]\r\nwidth = 400 ; my laptop\r\nheight = 240\r\n[sound]\r\nmute = true   ; at "
            "night\r\n",
            0),
        0u)
        << after;
    EXPECT_FALSE(fs::exists(own() + ".tmp-Ab12Cd"));
    EXPECT_FALSE(fs::exists(own() + ".tmp-Zz99yY"));
    EXPECT_EQ(readWholeFile(own() + ".backup"), "[window]\nwidth = 640\n");
}

// The hotkeys change choices too, and the game saves them when it closes.
TEST_F(PlayerFiles, TheVolumeAndMuteHotkeysAreSaved) {
    writeWholeFile(own(), "[window]\nwidth = 400\nheight = 240\n");
    const GameRun run = drive("hotkeys", game(""), kHotkeys);
    EXPECT_NE(run.log.find("Settings saved to " + own()), std::string::npos) << run.log;
    const std::string after = readWholeFile(own());
    EXPECT_NE(after.find("master_volume = 0.15"), std::string::npos) << after;
    EXPECT_NE(after.find("mute = true"), std::string::npos) << after;
}

// Two copies of the game started on one file: one changes the volume and closes, then the other
// mutes from its menu. Both changes are in the file.
TEST_F(PlayerFiles, TwoCopiesOfTheGameKeepEachOthersChanges) {
    writeWholeFile(own(), "[window]\nwidth = 400\nheight = 240\n[sound]\nmaster_volume = 0.1\n");
    const std::string first = scratch.path() + "/first";
    const std::string second = scratch.path() + "/second";
    fs::create_directories(first);
    fs::create_directories(second);
    // The second waits until the first has started, then until it has saved and closed.
    writeWholeFile(first + "/play.sh",
                   drivingScript(game(""),
                                 "touch ../first.up\nwhile [ ! -f ../second.up ]; do sleep "
                                 "0.5; done\n"
                                 "xdotool key bracketright\nsleep 1\n"));
    writeWholeFile(second + "/play.sh",
                   drivingScript(game(""), std::string("touch ../second.up\nwhile [ ! -f "
                                                       "../first.done ]; do sleep 0.5; done\n"
                                                       "") +
                                               kMuteFromTheMenu));
    // Each in an X server of its own, as two players' sessions would be.
    const std::string server = xvfbRun("-screen 0 800x600x24");
    std::string script;
    runCommand("cd '" + scratch.path() + "' && (cd first && " + server +
                   " sh play.sh > ../first.out 2>&1; touch ../first.done) & (cd '" +
                   scratch.path() + "/second' && " + server +
                   " sh play.sh > ../second.out 2>&1) & wait",
               script);
    const std::string firstLog = readWholeFile(first + "/game.log");
    const std::string secondLog = readWholeFile(second + "/game.log");
    EXPECT_NE(firstLog.find("Settings saved"), std::string::npos) << firstLog;
    EXPECT_NE(secondLog.find("Settings saved"), std::string::npos) << secondLog;
    const std::string after = readWholeFile(own());
    EXPECT_NE(after.find("master_volume = 0.15"), std::string::npos) << after;
    EXPECT_NE(after.find("mute = true"), std::string::npos) << after;
}

// --record over an old demo, killed with SIGKILL after a few seconds of walking: the old demo is
// whole, the recording is in a temporary of its own that --play replays, and the next start
// names it.
TEST_F(PlayerFiles, ARecordingKilledMidwayLeavesTheOldDemoAndAReplayableTemporary) {
    smallWindow();
    const std::string demo = scratch.path() + "/run.demo";
    fs::copy_file(sourcePath("Assets/demos/route.demo"), demo);
    const std::string old = readWholeFile(demo);
    writeWholeFile(demo + ".part", "a file of the player's");
    const GameRun run = drive("killed", game("--record '" + demo + "'"),
                              "xdotool keydown w\nsleep 3\nxdotool keyup w\nsleep 1\n"
                              "kill -9 $(pgrep -P $(pgrep -P $GAME | head -n 1) | head -n 1) "
                              "$(pgrep -P $GAME | head -n 1) 2>/dev/null\nsleep 1\n");
    EXPECT_EQ(readWholeFile(demo), old);
    EXPECT_EQ(readWholeFile(demo + ".part"), "a file of the player's");
    const std::vector<std::string> left = leftTemporaries(demo);
    ASSERT_EQ(left.size(), 1u) << run.script << run.log;
    std::string error;
    const std::optional<DemoFile> partial = readDemoFile(left[0], error);
    ASSERT_TRUE(partial.has_value()) << error;
    EXPECT_FALSE(partial->finished);
    EXPECT_GT(partial->steps.size(), 30u);

    const std::string replay = undriven(game("--play '" + left[0] + "'"));
    EXPECT_NE(replay.find("Demo played: " + std::to_string(partial->steps.size()) + " steps"),
              std::string::npos)
        << replay;
    EXPECT_NE(replay.find("a recording cut short"), std::string::npos) << replay;

    const std::string next = undriven(game("--timedemo '" + demo + "' --frames 5"));
    EXPECT_NE(next.find("WARNING: An unfinished recording of \"" + demo + "\" was left in \"" +
                        left[0] + "\""),
              std::string::npos)
        << next;
}

// A timedemo killed on its way: the frame-times file it was to replace is as it was, and nothing
// of the run is left beside it.
TEST_F(PlayerFiles, ATimedemoKilledMidwayLeavesTheFrameTimesFileAndNothingBesideIt) {
    smallWindow();
    const std::string csv = scratch.path() + "/times.csv";
    writeWholeFile(csv, "frame,frame_ms\n0,1.0\n");
    const GameRun run = drive("killed-timedemo",
                              game("--timedemo '" + sourcePath("Assets/demos/route.demo") +
                                   "' --frames-out '" + csv + "'"),
                              "sleep 2\n"
                              "kill -9 $(pgrep -P $(pgrep -P $GAME | head -n 1) | head -n 1) "
                              "$(pgrep -P $GAME | head -n 1) 2>/dev/null\nsleep 1\n");
    EXPECT_EQ(run.log.find("Timedemo"), std::string::npos) << "the run ended before the kill";
    EXPECT_EQ(readWholeFile(csv), "frame,frame_ms\n0,1.0\n");
    EXPECT_TRUE(leftTemporaries(csv).empty()) << run.script << run.log;
}

// A FIFO, a device (as root, the system's /dev/null), a folder, an empty name: each refused
// before the window opens, and left as it was.
TEST_F(PlayerFiles, RecordingIsRefusedOntoWhatIsNotAFile) {
    const std::string fifo = scratch.path() + "/pipe.demo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(scratch.path() + "/folder.demo");
    struct Case {
        std::string path;
        std::string why;
    };
    const Case cases[] = {
        {fifo, fifo + " is a FIFO, not a file"},
        {"/dev/null", "/dev/null is a device, not a file"},
        {scratch.path() + "/folder.demo",
         scratch.path() + "/folder.demo is a directory, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string output;
        EXPECT_EQ(refuse(game("--record '" + c.path + "'"), output), 1) << output;
        EXPECT_NE(output.find("ERROR: Demo \"" + c.path + "\" cannot be recorded: " + c.why),
                  std::string::npos)
            << output;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    std::string output;
    EXPECT_EQ(refuse(game("--record ''"), output), 1) << output;
    EXPECT_NE(output.find("ERROR: Demo \"\" refused: an empty name names no file"),
              std::string::npos)
        << output;
}

// "X.part" a link to a file of the player's: untouched, as the recording's temporary is a name of
// its own. And a name of 255 bytes, which leaves no room for a suffix, is recorded all the same.
TEST_F(PlayerFiles, RecordingNeverWritesThroughANameOfThePlayers) {
    smallWindow();
    const std::string victim = scratch.path() + "/precious.txt";
    writeWholeFile(victim, "mine");
    const std::string demo = scratch.path() + "/x.demo";
    fs::create_symlink(victim, demo + ".part");
    const GameRun run = drive("part", game("--record '" + demo + "'"), "sleep 2\n");
    EXPECT_NE(run.log.find("Demo recorded: \"" + demo + "\""), std::string::npos) << run.log;
    EXPECT_EQ(readWholeFile(victim), "mine");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(demo + ".part")));
    std::string error;
    EXPECT_TRUE(readDemoFile(demo, error).has_value()) << error;

    const std::string longName = scratch.path() + "/" + std::string(250, 'd') + ".demo";
    ASSERT_EQ(fs::path(longName).filename().string().size(), 255u);
    const GameRun named = drive("long", game("--record '" + longName + "'"), "sleep 2\n");
    EXPECT_NE(named.log.find("Demo recorded: \"" + longName + "\""), std::string::npos)
        << named.log;
    EXPECT_TRUE(readDemoFile(longName, error).has_value()) << error;
}

// --play and --timedemo never block on a FIFO, nor read a device or a folder: one line and status
// 1 before the window opens. A frame-times file naming the demo itself is refused too.
TEST_F(PlayerFiles, ReplaysRefuseWhatIsNotADemoFileBeforeTheWindowOpens) {
    const std::string fifo = scratch.path() + "/pipe.demo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* why;
    };
    const Case cases[] = {
        {fifo, "is a FIFO, not a file"},
        {"/dev/zero", "is a device, not a file"},
        {scratch.path(), "is a directory, not a file"},
    };
    for (const char* mode : {"--play", "--timedemo"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + " " + c.path);
            std::string output;
            EXPECT_EQ(refuse(game(std::string(mode) + " '" + c.path + "'"), output), 1) << output;
            EXPECT_NE(output.find("ERROR: Demo \"" + c.path + "\" refused: " + c.why),
                      std::string::npos)
                << output;
        }
    }
    const std::string demo = scratch.path() + "/route.demo";
    fs::copy_file(sourcePath("Assets/demos/route.demo"), demo);
    const std::string before = readWholeFile(demo);
    fs::create_symlink(demo, scratch.path() + "/times.csv");
    for (const std::string& csv : {demo, scratch.path() + "/times.csv"}) {
        std::string output;
        EXPECT_EQ(refuse(game("--timedemo '" + demo + "' --frames-out '" + csv + "'"), output), 1)
            << output;
        EXPECT_NE(output.find("is the demo itself"), std::string::npos) << output;
    }
    EXPECT_EQ(readWholeFile(demo), before);
}

// A disk that fills up (a file size limit stands in for it): the frame-times file and a demo
// being recorded keep their old content, nothing cut mid-line is left, and the game says so.
TEST_F(PlayerFiles, AFullDiskLeavesTheOldFilesWhole) {
    smallWindow();
    const std::string demo = scratch.path() + "/route.demo";
    fs::copy_file(sourcePath("Assets/demos/route.demo"), demo);
    const std::string csv = scratch.path() + "/times.csv";
    writeWholeFile(csv, "frame,frame_ms\n0,1.0\n");
    // sh's ulimit -f counts 512-byte blocks; the game ignores SIGXFSZ only through `trap`. Its
    // console goes through a pipe, which the limit does not reach.
    const auto limitedTo = [this](int blocks) {
        return "sh -c \"trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; exec env HOME='" +
               scratch.path() + "' XDG_CONFIG_HOME='" + config() + "' '" + OSKRA_GAME_EXE + "' ";
    };
    const std::string limited = limitedTo(8);
    // Undriven: the timedemo runs its frames to the end.
    const std::string timed =
        undriven(limited + "--timedemo '" + demo + "' --frames-out '" + csv + "' --frames 120\"");
    EXPECT_NE(timed.find("ERROR: Frame-times file \"" + csv + "\" cannot be written"),
              std::string::npos)
        << timed;
    EXPECT_EQ(readWholeFile(csv), "frame,frame_ms\n0,1.0\n");
    EXPECT_TRUE(leftTemporaries(csv).empty());

    const std::string old = readWholeFile(demo);
    const GameRun recorded = drive("record", limitedTo(2) + "--record '" + demo + "' 2>&1\" | cat",
                                   "xdotool keydown w\nsleep 6\nxdotool keyup w\n");
    EXPECT_NE(recorded.log.find("WARNING: Demo recording stopped at step"), std::string::npos)
        << recorded.log;
    EXPECT_EQ(readWholeFile(demo), old);
}

// The shipped demo replayed with two busy loops beside the game, so that its frames come late and
// in uneven runs of several steps: every run comes out the same, 20 of 20. All 20 replays share
// the machine with the loops at once, which loads it far harder than one replay and takes little
// longer than one: a replay plays in the demo's own time, however many steps each frame makes.
// The sanitizer build, several times slower and larger, checks the memory of four.
TEST_F(PlayerFiles, TheShippedDemoReplaysTheSameOnALoadedMachine) {
#if defined(__SANITIZE_ADDRESS__)
    const size_t together = 4;
#else
    const size_t together = 20;
#endif
    const size_t rounds = 1;
    const size_t runs = together * rounds;
    smallWindow();
    const std::string replay = game("--play '" + sourcePath("Assets/demos/route.demo") + "'") +
                               " 2>&1 | grep -E '^(Demo|ERROR)'";
    writeWholeFile(scratch.path() + "/load.sh", "replay() { " + replay + "; }\n" + R"sh(
export SDL_AUDIODRIVER=dummy
# Each loop ends with this script, even when a time limit kills it before its last line.
( while kill -0 $$ 2>/dev/null; do :; done ) & a=$!
( while kill -0 $$ 2>/dev/null; do :; done ) & b=$!
for round in $(seq 1 $ROUNDS); do
    pids=''
    for j in $(seq 1 $TOGETHER); do
        replay &
        pids="$pids $!"
    done
    wait $pids
done
kill $a $b
)sh");
    std::string output;
    runCommand("cd '" + scratch.path() + "' && ROUNDS=" + std::to_string(rounds) +
                   " TOGETHER=" + std::to_string(together) + " " + xvfbRun("-screen 0 800x600x24") +
                   " sh load.sh 2>&1",
               output);
    size_t played = 0;
    for (const std::string& line : splitLines(output)) {
        EXPECT_EQ(line, "Demo played: 964 steps, 17 hashes equal");
        played += line == "Demo played: 964 steps, 17 hashes equal";
    }
    EXPECT_EQ(played, runs) << output;
}

} // namespace
