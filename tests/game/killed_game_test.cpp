// The game binary killed with SIGKILL at random moments, fifty times while it saves the player's
// settings and fifty times while it records a demo: the file is always either the old one or the
// new one, whole, never empty or partial. A killed recording leaves its steps in a temporary that
// the replay's reader takes; the temporaries killed saves leave go with the next save.
// Each run is timed from what the game does on disk, seen through inotify, so the kills land
// inside the write itself and not only around it.
#include "GameProcess.h"
#include "app/demo/DemoFile.h"
#include "model/FileWriter.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <random>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 50;
constexpr auto kNever = Clock::time_point::max();

// An X server of the test's own, with no window but the game's on it, so that the keys it is
// sent go to the game. It stops when the test closes the pipe it waits on.
class OwnXServer {
public:
    OwnXServer() {
        const std::string script = sourcePath("tools/with-xvfb.sh");
        int out[2] = {-1, -1};
        int in[2] = {-1, -1};
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::execl("/bin/sh", "sh", script.c_str(), "-screen 0 640x480x24", "sh", "-c",
                    "echo \"$DISPLAY\"; exec cat >/dev/null", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        keepAlive_ = in[1];
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') {
            display_ += c;
        }
        ::close(out[0]);
    }
    ~OwnXServer() {
        if (keepAlive_ >= 0) {
            ::close(keepAlive_);
        }
        if (pid_ > 0) {
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    int keepAlive_ = -1;
    std::string display_;
};

// Entries created in, or renamed into, one folder.
class FolderWatch {
public:
    explicit FolderWatch(const std::string& folder)
        : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~FolderWatch() { ::close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Waits until an entry named `name` (or whose name starts with it, for a `prefix`) arrives
    // by `mask`; false at `until`.
    bool waitFor(const std::string& name, bool prefix, uint32_t mask, Clock::time_point until) {
        for (;;) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const std::string arrived = event->len > 0 ? event->name : "";
                if ((event->mask & mask) != 0 &&
                    (prefix ? arrived.rfind(name, 0) == 0 : arrived == name)) {
                    return true;
                }
            }
            const auto now = Clock::now();
            if (got > 0) {
                continue;
            }
            if (now >= until) {
                return false;
            }
            pollfd ready{fd_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
            ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count() + 1, 1000)));
        }
    }

private:
    int fd_;
};

// One start of the game, its output in game.log in `folder`.
class GameUnderTest {
public:
    GameUnderTest(const std::vector<std::string>& arguments, const std::string& folder,
                  const std::string& display, const std::string& config)
        : log_(folder + "/game.log") {
        std::vector<std::string> words{OSKRA_GAME_EXE};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment{"DISPLAY=" + display, "HOME=" + folder,
                                             "XDG_CONFIG_HOME=" + config, "SDL_AUDIODRIVER=dummy"};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string entry = *variable;
            const std::string name = entry.substr(0, entry.find('='));
            if (name != "DISPLAY" && name != "HOME" && name != "XDG_CONFIG_HOME" &&
                name != "SDL_AUDIODRIVER") {
                environment.push_back(entry);
            }
        }
        // Everything the child needs is made before the fork: it only opens, moves and execs.
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        started_ = Clock::now();
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || ::chdir(folder.c_str()) != 0) {
                ::_exit(126);
            }
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~GameUnderTest() { kill(); }
    GameUnderTest(const GameUnderTest&) = delete;
    GameUnderTest& operator=(const GameUnderTest&) = delete;

    bool ended() {
        if (!ended_ && pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
            endedAt_ = Clock::now();
        }
        return ended_ || pid_ <= 0;
    }
    // SIGKILL, unless it has ended already; then waits for it.
    void kill() {
        if (pid_ > 0 && !ended()) {
            killed_ = true;
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            ended_ = true;
            endedAt_ = Clock::now();
        }
    }
    // Polls every millisecond until `done` holds, the game ends or `giveUp` comes: killed at
    // `killAt` on the way. True when `done` held.
    bool waitUntil(const std::function<bool()>& done, Clock::time_point killAt,
                   Clock::time_point giveUp) {
        for (;;) {
            if (done()) {
                return true;
            }
            const auto now = Clock::now();
            if (now >= killAt) {
                kill();
            }
            if (ended() || now >= giveUp) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Until the game ends by itself; false when it has not by `giveUp`.
    bool finish(Clock::time_point giveUp) {
        waitUntil([] { return false; }, kNever, giveUp);
        return ended();
    }
    // The game ended, but not by the test's kill.
    bool endedByItself() { return ended() && !killed_; }
    // An entry arriving in `watch` while the game runs, or just as it ends.
    bool awaitEntry(FolderWatch& watch, const std::string& name, bool prefix, uint32_t mask,
                    Clock::time_point giveUp) {
        for (;;) {
            const bool over = ended() || Clock::now() >= giveUp;
            if (watch.waitFor(name, prefix, mask, Clock::now() + std::chrono::milliseconds(50))) {
                return true;
            }
            if (over) {
                return false;
            }
        }
    }
    // The level is built and the frames begin: the start-up's milestones are all in the log.
    bool built() const {
        static const size_t milestones = expectedStartUp(sourcePath(".")).size();
        return startUpMilestones(splitLines(readWholeFile(log_))).size() >= milestones;
    }
    bool exitedCleanly() const { return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }
    Clock::time_point started() const { return started_; }
    Clock::time_point endedAt() const { return endedAt_; }
    std::string log() const { return readWholeFile(log_); }

private:
    std::string log_;
    pid_t pid_ = -1;
    bool ended_ = false;
    bool killed_ = false;
    int status_ = 0;
    Clock::time_point started_;
    Clock::time_point endedAt_;
};

// Keys for the game's window once it is mapped, given the focus first: a key typed before the
// window has it would go nowhere. One xdotool call, so they reach the game in one poll.
bool typeKeys(const std::string& display, const std::string& keys) {
    std::string output;
    return runCommand("DISPLAY='" + display +
                          "' timeout 60 xdotool search --sync --onlyvisible --name '^Oskra$' "
                          "windowfocus --sync key --delay 0 " +
                          keys + " 2>&1",
                      output) == 0;
}

// Whether `after` names a file `before` did not.
bool anyNew(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    return std::any_of(after.begin(), after.end(), [&](const std::string& name) {
        return std::find(before.begin(), before.end(), name) == before.end();
    });
}

Clock::duration randomPart(std::mt19937& random, Clock::duration whole) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
    return std::chrono::microseconds(
        std::uniform_int_distribution<long long>(0, std::max<long long>(micros, 1))(random));
}

class KilledGame : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "a killed game stops before the sanitizers could report anything; the "
                        "plain build runs the kills";
#endif
        ASSERT_FALSE(server.display().empty()) << "no X server of the test's own";
        fs::create_directories(config() + "/oskra");
    }
    std::string config() const {
        return scratch.path() + "/config";
    }
    std::string settings() const {
        return config() + "/oskra/settings.ini";
    }

    ScratchDir scratch;
    OwnXServer server;
};

// The volume hotkey, then Escape: the game saves the new volume as it quits. The player's file is
// half a megabyte of their own notes, so that the write takes long enough to be hit inside.
TEST_F(KilledGame, ASaveKilledAnywhereLeavesTheOldOrTheNewSettingsWhole) {
    std::string notes;
    for (int i = 0; i < 20000; ++i) {
        notes += "; the player's note " + std::to_string(i) + "\n";
    }
    // A small window at a modest frame rate, and a quality of the player's, so that nothing but
    // the hotkey is saved.
    const std::string old = notes + "[window]\nwidth = 320\nheight = 180\nframe_cap = 30\n"
                                    "[graphics]\nquality = low\n[sound]\nmaster_volume = 0.1\n";
    const std::string temporaryName = "settings.ini" + std::string(".tmp-");
    // One save: the time from its temporary's creation to its rename (the kill's range), or the
    // run killed that long after the temporary appeared.
    const auto save = [&](Clock::duration* lasted, Clock::duration killAfter) {
        writeWholeFile(settings(), old);
        FolderWatch watch(config() + "/oskra");
        GameUnderTest game({}, scratch.path(), server.display(), config());
        const auto giveUp = Clock::now() + std::chrono::seconds(120);
        ASSERT_TRUE(game.waitUntil([&] { return game.built(); }, kNever, giveUp)) << game.log();
        ASSERT_TRUE(typeKeys(server.display(), "bracketright Escape"));
        ASSERT_TRUE(game.awaitEntry(watch, temporaryName, true, IN_CREATE, giveUp)) << game.log();
        const auto created = Clock::now();
        if (lasted == nullptr) {
            std::this_thread::sleep_for(killAfter);
            game.kill();
            return;
        }
        ASSERT_TRUE(game.awaitEntry(watch, "settings.ini", false, IN_MOVED_TO, giveUp))
            << game.log();
        *lasted = Clock::now() - created;
        ASSERT_TRUE(game.finish(giveUp));
        EXPECT_TRUE(game.exitedCleanly()) << game.log();
    };

    // Three whole saves: the new file, and the middle of their times.
    std::vector<Clock::duration> times(3);
    for (Clock::duration& lasted : times) {
        save(&lasted, {});
        if (HasFatalFailure()) {
            return;
        }
    }
    std::sort(times.begin(), times.end());
    const std::string saved = readWholeFile(settings());
    ASSERT_EQ(saved.rfind(notes, 0), 0u);
    ASSERT_NE(saved.find("master_volume = 0.15\n"), std::string::npos)
        << saved.substr(notes.size());
    ASSERT_NE(saved, old);

    std::mt19937 random(26);
    int sawOld = 0;
    int sawNew = 0;
    int leftInTheMiddle = 0;
    for (int run = 0; run < kKills; ++run) {
        const std::vector<std::string> leftBefore = leftTemporaries(settings());
        save(nullptr, randomPart(random, times[1] * 3 / 2));
        if (HasFatalFailure()) {
            return;
        }
        const std::string now = readWholeFile(settings());
        ASSERT_TRUE(now == old || now == saved)
            << "run " << run << ": neither whole file, " << now.size() << " bytes";
        sawOld += now == old;
        sawNew += now == saved;
        // A kill inside the write leaves this save's own temporary.
        leftInTheMiddle += now == old && anyNew(leftBefore, leftTemporaries(settings()));
    }
    std::cerr << "[ kills    ] " << kKills << " saves of " << old.size() << " bytes, "
              << std::chrono::duration_cast<std::chrono::microseconds>(times[1]).count()
              << " us each: " << sawOld << " old (" << leftInTheMiddle
              << " killed inside the write), " << sawNew << " new\n";
    EXPECT_GT(leftInTheMiddle, 0);
    EXPECT_GT(sawNew, 0);

    // A whole save clears what the killed ones left.
    Clock::duration lasted{};
    save(&lasted, {});
    EXPECT_EQ(readWholeFile(settings()), saved);
    EXPECT_TRUE(leftTemporaries(settings()).empty());
}

// A recording over an old demo, killed anywhere from its start to its end: half the kills are
// timed from the recording's first write, half from the Escape that ends it.
TEST_F(KilledGame, ARecordingKilledAnywhereLeavesTheOldDemoOrTheNewWhole) {
    writeWholeFile(settings(), "[window]\nwidth = 320\nheight = 180\nframe_cap = 30\n"
                               "[graphics]\nquality = low\n");
    const std::string demo = scratch.path() + "/run.demo";
    const std::string old = readWholeFile(sourcePath("Assets/demos/route.demo"));
    ASSERT_FALSE(old.empty());
    struct Times {
        Clock::duration recording{}; // the temporary's creation to the game's end
        Clock::duration ending{};    // the Escape to the game's end
    };
    // One recording, killed that long after its first write or after the Escape, if given; a run
    // not killed tells how long it took.
    using Kill = std::optional<Clock::duration>;
    const auto record = [&](Times* took, Kill killFromStart, Kill killFromEscape) {
        writeWholeFile(demo, old);
        for (const std::string& left : leftTemporaries(demo)) {
            fs::remove(left);
        }
        FolderWatch watch(scratch.path());
        GameUnderTest game({"--record", demo}, scratch.path(), server.display(), config());
        const auto giveUp = Clock::now() + std::chrono::seconds(120);
        ASSERT_TRUE(game.awaitEntry(watch, "run.demo.tmp-", true, IN_CREATE, giveUp)) << game.log();
        const auto created = Clock::now();
        const auto killAt = killFromStart ? created + *killFromStart : kNever;
        // A little play after the level is built, then Escape.
        game.waitUntil([&] { return game.built(); }, killAt, giveUp);
        game.waitUntil([] { return false; }, killAt, Clock::now() + std::chrono::milliseconds(300));
        ASSERT_FALSE(game.endedByItself()) << game.log();
        if (game.ended()) {
            return; // killed before its end
        }
        ASSERT_TRUE(game.built()) << game.log();
        ASSERT_TRUE(typeKeys(server.display(), "Escape"));
        const auto escaped = Clock::now();
        const auto killAtEnd = killFromEscape ? escaped + *killFromEscape : killAt;
        game.waitUntil([] { return false; }, killAtEnd, giveUp);
        ASSERT_TRUE(game.ended()) << game.log();
        if (took != nullptr) {
            EXPECT_TRUE(game.exitedCleanly()) << game.log();
            took->recording = game.endedAt() - created;
            took->ending = game.endedAt() - escaped;
        }
    };

    Times took;
    record(&took, std::nullopt, std::nullopt);
    if (HasFatalFailure()) {
        return;
    }
    std::string error;
    const std::optional<DemoFile> whole = readDemoFile(demo, error);
    ASSERT_TRUE(whole.has_value()) << error;
    ASSERT_TRUE(whole->finished);
    ASSERT_GT(whole->steps.size(), 0u);
    ASSERT_TRUE(leftTemporaries(demo).empty());
    const size_t headerBytes = encodeDemoHeader(*whole, false).size();

    std::mt19937 random(27);
    int cut = 0;
    int replayable = 0;
    int finished = 0;
    for (int run = 0; run < kKills; ++run) {
        const bool fromStart = run % 2 == 0;
        record(nullptr, fromStart ? Kill(randomPart(random, took.recording * 5 / 4)) : std::nullopt,
               fromStart ? std::nullopt : Kill(randomPart(random, took.ending * 5 / 4)));
        if (HasFatalFailure()) {
            return;
        }
        const std::string now = readWholeFile(demo);
        const std::vector<std::string> left = leftTemporaries(demo);
        if (now == old) {
            ++cut;
            ASSERT_LE(left.size(), 1u) << "run " << run;
            if (!left.empty() && fs::file_size(left[0]) >= headerBytes) {
                const std::optional<DemoFile> partial = readDemoFile(left[0], error);
                ASSERT_TRUE(partial.has_value()) << "run " << run << ": " << error;
                EXPECT_EQ(partial->levelHash, whole->levelHash);
                ++replayable;
            }
            continue;
        }
        const std::optional<DemoFile> made = readDemoFile(demo, error);
        ASSERT_TRUE(made.has_value()) << "run " << run << ": neither demo whole: " << error;
        ASSERT_TRUE(made->finished) << "run " << run;
        EXPECT_EQ(made->levelHash, whole->levelHash);
        EXPECT_GT(made->steps.size(), 0u);
        EXPECT_TRUE(left.empty()) << "run " << run;
        ++finished;
    }
    std::cerr << "[ kills    ] " << kKills << " recordings: " << cut << " cut (" << replayable
              << " with steps to replay), " << finished << " finished\n";
    EXPECT_GT(replayable, 0);
    EXPECT_GT(finished, 0);
}

} // namespace
