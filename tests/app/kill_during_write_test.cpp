// A save or a recording killed with SIGKILL at a random point, many times over: the file is
// always either the old one or the new one, whole, never empty or partial. A save's temporaries
// left by the kills are gone after the next save; a recording's is a demo up to its last step.
#include "app/demo/DemoStream.h"
#include "app/input/InputState.h"
#include "app/options/PlayerSettings.h"
#include "app/options/Settings.h"
#include "app/options/SettingsFile.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs killed, besides one timed whole.
constexpr int kRuns = 60;

// How long `work` takes in a child of its own, start to end, in microseconds.
template <typename Work> int childMicros(Work work) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
}

// Runs `work` in a child that is killed after a random delay up to `maxMicros` (or ends first).
template <typename Work> void killAtRandom(std::mt19937& random, int maxMicros, Work work) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        work();
        _exit(0);
    }
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxMicros)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

TEST(KillDuringWrite, ASettingsSaveKilledAnywhereLeavesTheOldOrTheNewFileWhole) {
    ScratchDir dir;
    const std::string path = dir.path() + "/oskra/settings.ini";
    // Big enough that a kill lands inside the write as often as around it.
    std::string notes;
    for (int i = 0; i < 4000; ++i) {
        notes += "; the player's note " + std::to_string(i) + "\n";
    }
    const std::string old = notes + "[sound]\nmaster_volume = 0.1\n";
    dir.write("oskra/settings.ini", old);
    std::mt19937 random(26);
    int sawOld = 0;
    int sawNew = 0;
    const auto save = [&] {
        Settings settings;
        settings.masterVolume = 0.5f;
        std::ostringstream out;
        savePlayerChoices(path, "", settings, out);
    };
    // The kills spread over the whole save, and a little past it.
    const int saveMicros = childMicros(save);
    dir.write("oskra/settings.ini", old);
    for (int run = 0; run < kRuns; ++run) {
        killAtRandom(random, saveMicros * 5 / 4, save);
        const std::string now = readWholeFile(path);
        ASSERT_EQ(now.rfind(notes, 0), 0u) << "run " << run << ": " << now.size() << " bytes";
        const bool isOld = now == old;
        const bool isNew = !isOld && now.find("master_volume = 0.5\n") != std::string::npos &&
                           now.find("[keys]") != std::string::npos && now.back() == '\n';
        ASSERT_TRUE(isOld || isNew) << "run " << run << ": neither whole file";
        sawOld += isOld;
        sawNew += isNew;
        if (isNew) {
            dir.write("oskra/settings.ini", old);
        }
    }
    std::cerr << "[ kills    ] " << kRuns << " saves: " << sawOld << " old, " << sawNew << " new, "
              << leftTemporaries(path).size() << " temporaries left\n";
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
    // The next save clears what the killed ones left, and what one killed long ago left.
    const size_t leftByKills = leftTemporaries(path).size();
    dir.write("oskra/settings.ini.tmp-Ab12Cd", "a save killed long ago");
    ASSERT_EQ(leftTemporaries(path).size(), leftByKills + 1);
    std::ostringstream out;
    ASSERT_EQ(savePlayerChoices(path, "", Settings(), out), "");
    EXPECT_TRUE(leftTemporaries(path).empty());
}

TEST(KillDuringWrite, ARecordingKilledAnywhereLeavesTheOldDemoAndAReplayableTemporary) {
    ScratchDir dir;
    DemoFile old;
    old.gameVersion = demoGameVersion();
    old.physicsVersion = demoPhysicsVersion();
    old.importVersion = demoImportVersion();
    old.steps.resize(500);
    const std::vector<uint8_t> oldBytes = encodeDemo(old);
    const std::string path = dir.path() + "/run.demo";
    const auto record = [&] {
        DemoFile demo = old;
        demo.levelHash = 7;
        DemoStream stream;
        std::string error;
        if (!stream.open(path, error) || !stream.header(demo, error)) {
            _exit(2);
        }
        for (uint32_t i = 1; i <= 3000; ++i) {
            DemoStep step;
            step.keys = 1;
            stream.step(step, error);
            if (i % 60 == 0) {
                stream.check(DemoCheck{i, i}, error);
            }
        }
        stream.finish(error);
    };
    std::mt19937 random(27);
    int recordMicros = 0;
    int finished = 0;
    int cut = 0;
    for (int run = 0; run <= kRuns; ++run) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(oldBytes.data()),
                      static_cast<std::streamsize>(oldBytes.size()));
        }
        for (const std::string& left : leftTemporaries(path)) {
            ::unlink(left.c_str());
        }
        if (run == 0) {
            // The first run is timed whole; the kills spread over the whole recording.
            recordMicros = childMicros(record);
            continue;
        }
        killAtRandom(random, recordMicros * 5 / 4, record);
        const std::string now = readWholeFile(path);
        const std::vector<uint8_t> bytes(now.begin(), now.end());
        std::string error;
        const std::optional<DemoFile> demo = decodeDemo(bytes.data(), bytes.size(), error);
        ASSERT_TRUE(demo.has_value()) << "run " << run << ": " << error;
        ASSERT_TRUE(demo->finished);
        if (bytes == oldBytes) {
            ++cut;
            const std::vector<std::string> left = leftTemporaries(path);
            ASSERT_LE(left.size(), 1u);
            if (!left.empty()) {
                const std::string partial = readWholeFile(left[0]);
                if (!partial.empty()) {
                    const std::vector<uint8_t> p(partial.begin(), partial.end());
                    const std::optional<DemoFile> part = decodeDemo(p.data(), p.size(), error);
                    // A kill before the header is whole leaves no demo yet; after it, one.
                    if (p.size() >= encodeDemoHeader(old, false).size()) {
                        ASSERT_TRUE(part.has_value()) << "run " << run << ": " << error;
                        EXPECT_LE(part->steps.size(), 3000u);
                    }
                }
            }
        } else {
            ASSERT_EQ(demo->steps.size(), 3000u) << "run " << run;
            ASSERT_EQ(demo->levelHash, 7u);
            ++finished;
        }
    }
    std::cerr << "[ kills    ] " << kRuns << " recordings: " << cut << " cut, " << finished
              << " finished\n";
    EXPECT_GT(cut, 0);
    EXPECT_GT(finished, 0);
}

} // namespace
