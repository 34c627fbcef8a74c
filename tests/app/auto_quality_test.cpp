// The first start's quality for the machine, on frame times the test controls: each machine is a
// frame time per preset, and the game's frames are fed to the chooser until it settles.
#include "app/options/AutoQuality.h"
#include "model/DataFile.h"
#include "support/TestUtil.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <string>
#include <sys/stat.h>

namespace {

// Seconds a frame takes at each preset on one machine.
using Machine = std::map<Quality, float>;

struct Outcome {
    Quality quality = Quality::Design;
    std::string notice;
    int frames = 0;    // frames fed until it settled
    float seconds = 0; // and the time they took
    int changes = 0;
};

// The game's loop: draw a frame at the current quality, hand its time over. The first frames of
// a run and of each new preset are slow on any machine (shaders, uploads, new targets).
Outcome play(const Machine& machine, bool playerChose, Quality start = Quality::Design) {
    AutoQuality chooser(playerChose);
    Outcome out;
    out.quality = start;
    int sinceChange = 0;
    while (!chooser.done() && out.frames < 10000) {
        const float frame = machine.at(out.quality) * (sinceChange < 2 ? 3.0f : 1.0f);
        ++out.frames;
        ++sinceChange;
        out.seconds += frame;
        if (chooser.observe(frame, out.quality)) {
            ++out.changes;
            sinceChange = 0;
        }
    }
    out.notice = chooser.notice();
    return out;
}

TEST(AutoQuality, TheFirstStartStepsDownUntilAPresetPlaysAndSaysSoOnce) {
    struct Case {
        const char* machine;
        Machine times;
        bool playerChose;
        Quality expected;
        const char* notice; // empty: nothing said
    };
    const Case cases[] = {
        {"fast machine: Full holds 60",
         {{Quality::Design, 1 / 60.0f},
          {Quality::High, 1 / 90.0f},
          {Quality::Medium, 0.005f},
          {Quality::Low, 0.003f}},
         false,
         Quality::Design,
         ""},
        {"Full just holds 25",
         {{Quality::Design, 0.039f},
          {Quality::High, 0.02f},
          {Quality::Medium, 0.01f},
          {Quality::Low, 0.005f}},
         false,
         Quality::Design,
         ""},
        {"slow machine: Medium holds 30",
         {{Quality::Design, 1 / 1.2f},
          {Quality::High, 1 / 2.8f},
          {Quality::Medium, 1 / 33.0f},
          {Quality::Low, 1 / 70.0f}},
         false,
         Quality::Medium,
         "Quality set to Medium for this machine (Full ran at 1.2 frames a second). "
         "Options > Graphics to change."},
        {"no GPU: only Low comes near 30",
         {{Quality::Design, 1.0f},
          {Quality::High, 0.5f},
          {Quality::Medium, 0.1f},
          {Quality::Low, 1 / 29.0f}},
         false,
         Quality::Low,
         "Quality set to Low for this machine (Full ran at 1.0 frames a second). "
         "Options > Graphics to change."},
        {"Full at 20, High just short of 30",
         {{Quality::Design, 0.05f},
          {Quality::High, 1 / 28.0f},
          {Quality::Medium, 1 / 45.0f},
          {Quality::Low, 0.01f}},
         false,
         Quality::Medium,
         "Quality set to Medium for this machine (Full ran at 20.0 frames a second). "
         "Options > Graphics to change."},
        {"very slow machine: even Low is a slideshow",
         {{Quality::Design, 2.0f},
          {Quality::High, 1.5f},
          {Quality::Medium, 1.0f},
          {Quality::Low, 0.5f}},
         false,
         Quality::Low,
         "Quality set to Low for this machine (Full ran at 0.5 frames a second). "
         "Options > Graphics to change."},
        {"the player chose Full: never changed",
         {{Quality::Design, 1.0f},
          {Quality::High, 0.5f},
          {Quality::Medium, 0.1f},
          {Quality::Low, 0.02f}},
         true,
         Quality::Design,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        const Outcome out = play(c.times, c.playerChose);
        EXPECT_EQ(out.quality, c.expected);
        EXPECT_EQ(out.notice, c.notice);
        // One step at a time: as many changes as presets passed.
        EXPECT_EQ(out.changes, static_cast<int>(c.expected) - static_cast<int>(Quality::Design));
        // Settled within the first minute or so of play, however slow the machine.
        EXPECT_LT(out.seconds, 75.0f);
        if (c.playerChose) {
            EXPECT_EQ(out.frames, 0);
        }
    }
}

TEST(AutoQuality, AChosenCheaperStartIsMeasuredFromThereAndNamedInTheNotice) {
    // A file without the key but a start below Full (the data's own default changed) starts there.
    const Machine machine{{Quality::Design, 1.0f},
                          {Quality::High, 0.2f},
                          {Quality::Medium, 0.02f},
                          {Quality::Low, 0.01f}};
    const Outcome out = play(machine, false, Quality::High);
    EXPECT_EQ(out.quality, Quality::Medium);
    EXPECT_EQ(out.notice, "Quality set to Medium for this machine (High ran at 5.0 frames a "
                          "second). Options > Graphics to change.");
}

TEST(AutoQuality, SlowFirstFramesAndBrokenTimesDoNotCount) {
    AutoQuality chooser(false);
    Quality quality = Quality::Design;
    // Shader compilation and the first uploads: several seconds each.
    for (int i = 0; i < AutoQuality::kSkippedFrames; ++i) {
        EXPECT_FALSE(chooser.observe(5.0f, quality));
    }
    for (float broken : {-1.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(chooser.observe(broken, quality));
    }
    // One hitch among fast frames: the median ignores it.
    EXPECT_FALSE(chooser.observe(2.0f, quality));
    for (int i = 0; i < AutoQuality::kTimedFrames && !chooser.done(); ++i) {
        EXPECT_FALSE(chooser.observe(0.01f, quality));
    }
    EXPECT_TRUE(chooser.done());
    EXPECT_EQ(quality, Quality::Design);
    EXPECT_EQ(chooser.notice(), "");
    // Settled: later frames, however slow, change nothing.
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(chooser.observe(3.0f, quality));
    }
    EXPECT_EQ(quality, Quality::Design);
}

TEST(AutoQuality, OnlyAQualityInThePlayersFileCountsAsTheirChoice) {
    EXPECT_TRUE(namesQuality("[graphics]\nquality = design\n"));
    EXPECT_TRUE(namesQuality("[GRAPHICS]\nQuality = low\n"));
    EXPECT_TRUE(namesQuality("[graphics]\nquality = fancy\n")); // a choice, if not one it can use
    EXPECT_FALSE(namesQuality(""));
    EXPECT_FALSE(namesQuality("[window]\nwidth = 1280\nquality = low\n"));
    EXPECT_FALSE(namesQuality("; [graphics]\n; quality = low\n"));
}

TEST(AutoQuality, OnlyAFirstStartOrAPlayersFileWithoutAQualityLetsTheGameChoose) {
    ScratchDir scratch;
    const std::string own = scratch.path() + "/oskra/settings.ini";
    EXPECT_FALSE(playerChoseQuality(""));  // no folder for the player's file at all
    EXPECT_FALSE(playerChoseQuality(own)); // a first start: no file yet
    scratch.write("oskra/settings.ini", "[window]\nwidth = 1280\n");
    EXPECT_FALSE(playerChoseQuality(own)); // a file from before the presets
    scratch.write("oskra/settings.ini", "[window]\nwidth = 1280\n[graphics]\nquality = high\n");
    EXPECT_TRUE(playerChoseQuality(own));
    // What cannot be read may hold a choice, and could not take the game's.
    scratch.write("oskra/settings.ini", std::string(kSettingsFileLimit + 1, ';')); // too large
    EXPECT_TRUE(playerChoseQuality(own));
    std::filesystem::remove(own);
    ASSERT_EQ(mkfifo(own.c_str(), 0600), 0);
    EXPECT_TRUE(playerChoseQuality(own));
    std::filesystem::remove(own);
    std::filesystem::create_directory(own);
    EXPECT_TRUE(playerChoseQuality(own));
    std::filesystem::remove(own);
    std::filesystem::create_symlink("/dev/zero", own);
    EXPECT_TRUE(playerChoseQuality(own));
}

} // namespace
