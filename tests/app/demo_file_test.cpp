// The demo file: what the recorder writes reads back bit for bit, and every file this game did
// not write whole is refused with a reason, never a crash or a runaway allocation.
#include "app/demo/DemoFile.h"
#include "model/FileWriter.h"
#include "physics/KeyPoller.h"
#include "physics/player/Player.h"
#include "support/TestUtil.h"

#include <GLFW/glfw3.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds one demo that touches every part of the format: 150 steps, three hashes, the assists set
// away from their defaults, and step 90 marked as a restart. Tests build their damaged and cut
// files from its encoded bytes.
DemoFile sampleDemo() {
    DemoFile demo;
    demo.gameVersion = demoGameVersion();
    demo.levelHash = 0x1122334455667788ull;
    demo.gameSpeed = 60;
    demo.damageTaken = 25;
    demo.physicsVersion = demoPhysicsVersion();
    demo.importVersion = demoImportVersion();
    for (uint32_t i = 0; i < 150; ++i) {
        DemoStep step;
        // Every seventh step holds all ten low key bits at once. The other steps hold a single
        // bit, i % kDemoKeyCount, so each key bit is written at some point.
        step.keys = static_cast<uint16_t>(i % 7 == 0 ? 0x3ff : (1u << (i % kDemoKeyCount)));
        step.flags = i == 90 ? kDemoRestart : (i % 11 == 0 ? kDemoCubStands : 0);
        // The yaw climbs 2.3 degrees a step from -177.8, reaching about 165 by step 149, so it
        // stays within one turn and passes the reader's range check.
        step.yaw = 1.2f + 2.3f * static_cast<float>(i) - 179.0f;
        step.pitch = -31.7f + 0.37f * static_cast<float>(i % 100);
        demo.steps.push_back(step);
    }
    // The hashes follow steps 60, 120 and 150, the last step. stepAt and checkAt below depend on
    // these three numbers.
    demo.checks = {{60, 0x0123456789abcdefull}, {120, 0xfedcba9876543210ull}, {150, 1}};
    return demo;
}

// Offsets into the sample's bytes.
constexpr size_t kFormatAt = 8;
// The finished mark: a whole file carries a nonzero mark here. unfinished() sets it to 0 to stand
// for a recording still being written.
constexpr size_t kFinishedAt = 10;
// The game version is length-prefixed: one length byte here, then that many bytes of text. So
// every offset after it moves with demoGameVersion().size().
constexpr size_t kVersionLengthAt = 11;
// The step rate takes two bytes, so the assists start two bytes after it.
size_t stepRateAt() {
    return kVersionLengthAt + 1 + demoGameVersion().size();
}
// The two assist bytes hold the game speed and then the damage share. Format 2 files lack them,
// which is why the format-two test erases exactly [assistsAt, levelHashAt).
size_t assistsAt() {
    return stepRateAt() + 2;
}
size_t levelHashAt() {
    return assistsAt() + 2;
}
size_t physicsVersionAt() {
    return levelHashAt() + 8;
}
// Both the physics and import versions are one length byte followed by their text, like the game
// version.
size_t headerEnd() {
    const size_t importAt = physicsVersionAt() + 1 + demoPhysicsVersion().size();
    return importAt + 1 + demoImportVersion().size();
}
// The sample's hashes follow steps 60, 120 and 150.
size_t stepAt(size_t i) {
    // Each hash written at or before step i adds one check record ahead of it. For example,
    // stepAt(75) is headerEnd + 75 step records + 1 check record. stepAt(120) counts two check
    // records, because the hash after step 120 comes before the record of step index 120.
    const size_t checksBefore = (i >= 60 ? 1 : 0) + (i >= 120 ? 1 : 0) + (i >= 150 ? 1 : 0);
    return headerEnd() + i * kDemoStepRecordBytes + checksBefore * kDemoCheckRecordBytes;
}
size_t checkAt(size_t i) {
    const size_t after[] = {60, 120, 150};
    // Hash i sits after `after[i]` step records and the i hash records before it. For example,
    // checkAt(1) = headerEnd + 120 steps + 1 check.
    return headerEnd() + after[i] * kDemoStepRecordBytes + i * kDemoCheckRecordBytes;
}

// Writes v least significant byte first, the order reseal uses for the checksum.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
void putFloat(std::vector<uint8_t>& b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(b, at, v);
}

// A file changed behind the checksum's back keeps a matching checksum, so the reader's own checks
// of each field are reached.
void reseal(std::vector<uint8_t>& b) {
    // The last eight bytes hold an FNV-1a sum of everything before them, least significant byte
    // first. Recomputing it after an edit means only the reader's field checks can refuse the
    // file.
    const uint64_t sum = fnv1a(b.data(), b.size() - 8);
    for (int i = 0; i < 8; ++i) {
        b[b.size() - 8 + i] = static_cast<uint8_t>(sum >> (8 * i));
    }
}

// The sample as a recording still being written (or killed), cut after `bytes` bytes.
std::vector<uint8_t> unfinished(size_t bytes) {
    std::vector<uint8_t> b = encodeDemo(sampleDemo());
    // Dropping the end record and clearing the mark turns the file into a recording. No reseal
    // follows, and cut recordings still read in the test below.
    b.resize(b.size() - kDemoEndRecordBytes);
    b[kFinishedAt] = 0;
    // The cut is clamped, so SIZE_MAX keeps the whole unfinished file.
    b.resize(std::min(bytes, b.size()));
    return b;
}

TEST(DemoFile, WhatIsWrittenReadsBackBitForBit) {
    const DemoFile demo = sampleDemo();
    ScratchDir dir;
    const std::string path = dir.path() + "/run.demo";
    std::string error;
    // Writes to disk, then reads back through the file path, not the in-memory decoder.
    ASSERT_TRUE(writeDemoFile(path, demo, error)) << error;
    const std::optional<DemoFile> back = readDemoFile(path, error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->gameVersion, demo.gameVersion);
    EXPECT_EQ(back->stepRate, 60);
    EXPECT_EQ(back->gameSpeed, 60);
    EXPECT_EQ(back->damageTaken, 25);
    ASSERT_EQ(back->steps.size(), demo.steps.size());
    for (size_t i = 0; i < demo.steps.size(); ++i) {
        EXPECT_EQ(back->steps[i].keys, demo.steps[i].keys) << i;
        EXPECT_EQ(back->steps[i].flags, demo.steps[i].flags) << i;
        // Floats are compared by their bytes, so a value that changes only its bits (such as -0 or
        // a NaN payload) would still be caught.
        EXPECT_EQ(std::memcmp(&back->steps[i].yaw, &demo.steps[i].yaw, 4), 0) << i;
        EXPECT_EQ(std::memcmp(&back->steps[i].pitch, &demo.steps[i].pitch, 4), 0) << i;
    }
    ASSERT_EQ(back->checks.size(), 3u);
    EXPECT_EQ(back->checks[1].step, 120u);
    EXPECT_EQ(back->checks[1].hash, 0xfedcba9876543210ull);
    EXPECT_EQ(back->levelHash, 0x1122334455667788ull);
    EXPECT_EQ(back->physicsVersion, demoPhysicsVersion());
    EXPECT_EQ(back->importVersion, demoImportVersion());
    EXPECT_TRUE(back->finished);
    // Written whole under another name, then renamed: nothing is left beside it.
    EXPECT_NE(access((path + ".part").c_str(), F_OK), 0);
    EXPECT_TRUE(leftTemporaries(path).empty());
}

// A demo of the format before the assists plays at full speed and full damage, step for step.
TEST(DemoFile, AFormatTwoDemoReadsAtFullSpeedAndDamage) {
    std::vector<uint8_t> b = encodeDemo(sampleDemo());
    // Marking the bytes as format 2 and removing the assist bytes gives a file with no speed or
    // damage. The reader then fills in 100 for both.
    b[kFormatAt] = 2;
    b.erase(b.begin() + static_cast<long>(assistsAt()),
            b.begin() + static_cast<long>(levelHashAt()));
    reseal(b);
    std::string error;
    const std::optional<DemoFile> back = decodeDemo(b.data(), b.size(), error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->gameSpeed, 100);
    EXPECT_EQ(back->damageTaken, 100);
    EXPECT_EQ(back->levelHash, 0x1122334455667788ull);
    ASSERT_EQ(back->steps.size(), sampleDemo().steps.size());
    EXPECT_EQ(back->steps[77].keys, sampleDemo().steps[77].keys);
    EXPECT_EQ(back->checks.size(), 3u);
}

// A recording killed at any byte reads up to its last whole step, with the hashes taken so far.
TEST(DemoFile, ARecordingCutShortReadsUpToItsLastWholeStep) {
    struct Case {
        size_t bytes;
        size_t steps;
        size_t checks;
    };
    // Partial records are dropped. stepAt(0)+5 gives 0 steps, and checkAt(0)+7 keeps 60 steps but
    // no hash. With the whole check record present, the hash counts. stepAt(120)+11 gives 120
    // steps and 2 hashes.
    const Case cases[] = {
        {headerEnd(), 0, 0},        {stepAt(0) + 5, 0, 0},
        {stepAt(1), 1, 0},          {stepAt(59) + kDemoStepRecordBytes, 60, 0},
        {checkAt(0) + 7, 60, 0},    {checkAt(0) + kDemoCheckRecordBytes, 60, 1},
        {stepAt(120) + 11, 120, 2}, {SIZE_MAX, 150, 3},
    };
    // Killed after its end record but before the finished mark: whole, and read so.
    std::vector<uint8_t> ended = encodeDemo(sampleDemo());
    // Only the mark is cleared here; the end record stays. The reader still takes all 150 steps
    // even though `finished` is false.
    ended[kFinishedAt] = 0;
    std::string endedError;
    const std::optional<DemoFile> all = decodeDemo(ended.data(), ended.size(), endedError);
    ASSERT_TRUE(all.has_value()) << endedError;
    EXPECT_EQ(all->steps.size(), 150u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::vector<uint8_t> b = unfinished(c.bytes);
        std::string error;
        const std::optional<DemoFile> demo = decodeDemo(b.data(), b.size(), error);
        ASSERT_TRUE(demo.has_value()) << error;
        EXPECT_FALSE(demo->finished);
        EXPECT_EQ(demo->steps.size(), c.steps);
        EXPECT_EQ(demo->checks.size(), c.checks);
    }
    // Cut inside its header, it is no demo yet.
    std::string error;
    // This cut ends before the step rate, so the header is incomplete and the reader refuses the
    // file outright instead of returning zero steps.
    const std::vector<uint8_t> header = unfinished(stepRateAt());
    EXPECT_FALSE(decodeDemo(header.data(), header.size(), error).has_value());
    EXPECT_NE(error.find("truncated in its header"), std::string::npos) << error;
}

// The yaw a long run of turning reaches is kept within one turn, and what is written reads back.
TEST(DemoFile, TheYawIsWrappedIntoOneTurnAndReadsBack) {
    // The cases cover exact half turns, whole turns, negative multiples, and values near 3e6,
    // where a float's spacing is large. Each wrapped value must stay within 180 degrees and point
    // the same way.
    for (float yaw : {0.0f, 179.9f, -180.0f, 360.0f, 540.5f, -721.25f, 3.02e6f, -3.02e6f}) {
        SCOPED_TRACE(yaw);
        const float wrapped = wrappedYaw(yaw);
        EXPECT_LE(std::fabs(wrapped), 180.0f);
        // The same direction: the cub walks the same way.
        const double degree = 3.14159265358979 / 180.0;
        // Comparing cosine and sine checks the direction rather than the number, so 180 and -180
        // both pass.
        EXPECT_NEAR(std::cos(wrapped * degree), std::cos(double(yaw) * degree), 1e-6);
        EXPECT_NEAR(std::sin(wrapped * degree), std::sin(double(yaw) * degree), 1e-6);
        DemoFile demo = sampleDemo();
        demo.steps[10].yaw = wrapped;
        const std::vector<uint8_t> b = encodeDemo(demo);
        std::string error;
        // The wrapped yaw is put into a step and encoded, so a value the wrapper produces is never
        // one the decoder's range check refuses.
        EXPECT_TRUE(decodeDemo(b.data(), b.size(), error).has_value()) << error;
    }
}

// Every key the cub asks about, with every key up and with every key down, has its bit: a key the
// demo did not record would replay as never held.
TEST(DemoFile, TheKeyBitsCoverEveryKeyTheCubPolls) {
    class Asked : public KeyPoller {
    public:
        explicit Asked(bool down) : down_(down) {}
        bool isPressed(int key) const override {
            keys.insert(key);
            return down_;
        }
        mutable std::set<int> keys;

    private:
        bool down_;
    };
    std::set<int> polled;
    for (bool down : {false, true}) {
        // Flying and walking can poll different keys, so all four combinations of mode and key
        // state are collected.
        for (bool flying : {false, true}) {
            Player cub;
            cub.flyMode = flying;
            Asked keys(down);
            cub.processInput(keys, 1.0f / 60.0f);
            polled.insert(keys.keys.begin(), keys.keys.end());
        }
    }
    // An empty set would make the loop below pass without checking anything.
    ASSERT_FALSE(polled.empty());
    for (int key : polled) {
        EXPECT_NE(std::find(kDemoKeys, kDemoKeys + kDemoKeyCount, key), kDemoKeys + kDemoKeyCount)
            << "key " << key << " is polled but not recorded";
    }
}

struct Hostile {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string reason; // part of the error the reader gives
};

TEST(DemoFile, HostileFilesAreRefusedWithAReason) {
    const std::vector<uint8_t> good = encodeDemo(sampleDemo());
    // Each case damages its own copy of the good bytes. Cases that call reseal get past the
    // checksum to a field check. Cases that clear the finished mark instead are read as
    // recordings, which the reader parses without the checksum.
    const Hostile cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "not an Oskra demo"},
        {"another file type", [](auto& b) { b[0] = 'P'; }, "not an Oskra demo"},
        {"only the magic", [](auto& b) { b.resize(8); }, "truncated"},
        {"a later format", [](auto& b) { b[kFormatAt] = 4; }, "demo format 4"},
        {"an earlier format", [](auto& b) { b[kFormatAt] = 1; }, "demo format 1"},
        {"cut in the header", [](auto& b) { b.resize(stepRateAt()); }, "checksum"},
        {"cut in the steps", [](auto& b) { b.resize(stepAt(75) + 5); }, "checksum"},
        {"cut in the hashes", [](auto& b) { b.resize(checkAt(1) + 3); }, "checksum"},
        {"last byte missing", [](auto& b) { b.pop_back(); }, "checksum"},
        {"one step's bit flipped", [](auto& b) { b[stepAt(40) + 1] ^= 0x01; }, "checksum"},
        {"a byte appended", [](auto& b) { b.push_back(0); }, "checksum"},
        {"a mark neither finished nor recording",
         [](auto& b) {
             // 7 is neither the finished value nor the recording value 0.
             b[kFinishedAt] = 7;
             reseal(b);
         },
         "mark 7"},
        {"another game version",
         [](auto& b) {
             b[kVersionLengthAt + 1] ^= 0x7f;
             reseal(b);
         },
         "recorded by Oskra"},
        {"another physics library",
         [](auto& b) {
             b[physicsVersionAt() + 1] ^= 0x20;
             reseal(b);
         },
         "recorded with"},
        {"version longer than allowed",
         [](auto& b) {
             // A length of 200 is refused by its size alone, before any bytes are read.
             b[kVersionLengthAt] = 200;
             reseal(b);
         },
         "game version"},
        {"version running past the end of a recording",
         [](auto& b) {
             // The file keeps 8 bytes after the length byte, but the length claims 60 bytes,
             // running past the end.
             b.resize(kVersionLengthAt + 1 + 8);
             b[kFinishedAt] = 0;
             b[kVersionLengthAt] = 60;
         },
         "truncated"},
        {"header running into the end record",
         [](auto& b) {
             // The physics version claims 64 bytes, but only 20 follow, plus nine 'E' bytes whose
             // last eight reseal turns into the checksum. The header therefore runs out before its
             // fields do.
             b[physicsVersionAt()] = 64;
             b.resize(physicsVersionAt() + 1 + 20);
             b.insert(b.end(), 9, 'E');
             reseal(b);
         },
         "truncated in its header"},
        {"another step rate",
         [](auto& b) {
             b[stepRateAt()] = 120;
             reseal(b);
         },
         "120 steps a second"},
        {"a game speed the game does not offer",
         [](auto& b) {
             b[assistsAt()] = 5;
             reseal(b);
         },
         "game speed 5"},
        {"a damage share the game does not offer",
         [](auto& b) {
             b[assistsAt() + 1] = 0;
             reseal(b);
         },
         "damage 0"},
        {"an unknown record",
         [](auto& b) {
             // The error names the byte offset of the record, counted from the start of the file.
             b[stepAt(30)] = 'Q';
             reseal(b);
         },
         "bad record at byte " + std::to_string(stepAt(30))},
        {"an end record inside a recording",
         [](auto& b) {
             // An end record in the middle of a recording is refused, rather than being read as
             // the end of the file.
             b.resize(b.size() - kDemoEndRecordBytes);
             b[kFinishedAt] = 0;
             b[stepAt(30)] = 'E';
         },
         "bad record"},
        {"a finished file cut inside a record",
         [](auto& b) {
             // Five bytes are cut from just before the end record, so the last record is
             // incomplete.
             b.erase(b.end() - kDemoEndRecordBytes - 5, b.end() - kDemoEndRecordBytes);
             reseal(b);
         },
         "truncated inside a record"},
        {"a key the cub does not poll",
         [](auto& b) {
             // Byte +2 holds the high part of the step's keys. 0x80 there sets bit 15, which
             // matches no key the player polls.
             b[stepAt(3) + 2] = 0x80;
             reseal(b);
         },
         "step 4"},
        {"an unknown flag",
         [](auto& b) {
             b[stepAt(5) + 3] = 0x40;
             reseal(b);
         },
         "step 6"},
        {"yaw not a number",
         [](auto& b) {
             // Offset +4 of a step record is its yaw, and +8 is its pitch.
             putFloat(b, stepAt(7) + 4, std::numeric_limits<float>::quiet_NaN());
             reseal(b);
         },
         "step 8"},
        {"yaw past one turn",
         [](auto& b) {
             putFloat(b, stepAt(7) + 4, 400.0f);
             reseal(b);
         },
         "step 8"},
        {"yaw infinite",
         [](auto& b) {
             putFloat(b, stepAt(7) + 4, std::numeric_limits<float>::infinity());
             reseal(b);
         },
         "step 8"},
        {"pitch past straight down",
         [](auto& b) {
             putFloat(b, stepAt(9) + 8, -120.0f);
             reseal(b);
         },
         "step 10"},
        {"hashes out of order",
         [](auto& b) {
             // Hash 1 is moved to step 30, which is before hash 0's step 60.
             put32(b, checkAt(1) + 1, 30);
             reseal(b);
         },
         "out of order"},
        {"hash after the last step",
         [](auto& b) {
             // 151 is one past the 150 steps recorded.
             put32(b, checkAt(2) + 1, 151);
             reseal(b);
         },
         "out of order"},
        {"hash before the first step",
         [](auto& b) {
             put32(b, checkAt(0) + 1, 0);
             reseal(b);
         },
         "out of order"},
    };
    for (const Hostile& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        std::string error;
        const std::optional<DemoFile> demo = decodeDemo(bytes.data(), bytes.size(), error);
        EXPECT_FALSE(demo.has_value()) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    // And the untouched sample reads, so each case fails by its own damage.
    std::string error;
    // The untouched bytes still read, which shows each case above fails only because of its own
    // damage.
    EXPECT_TRUE(decodeDemo(good.data(), good.size(), error).has_value()) << error;
}

TEST(DemoFile, FilesThatCannotBeDemosAreRefusedBeforeTheyAreRead) {
    ScratchDir dir;
    std::string error;
    EXPECT_FALSE(readDemoFile(dir.path() + "/missing.demo", error).has_value());
    EXPECT_EQ(error, "cannot be found");
    EXPECT_FALSE(readDemoFile(dir.path(), error).has_value());
    EXPECT_EQ(error, "is a directory, not a file");
    // Neither a FIFO nor a device is opened for reading: either would block or never end.
    const std::string fifo = dir.path() + "/fifo.demo";
    // The FIFO and /dev/zero are refused from their file type alone. Opening the FIFO would block
    // waiting for a writer, and the device would never end.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(readDemoFile(fifo, error).has_value());
    EXPECT_EQ(error, "is a FIFO, not a file");
    EXPECT_FALSE(readDemoFile("/dev/zero", error).has_value());
    EXPECT_EQ(error, "is a device, not a file");
    // A sparse file past the bound: refused by its size, without reading its gigabyte.
    const std::string huge = dir.write("huge.demo", "OSKRADEM");
    // Extending the file with truncate makes a sparse 1 GiB file. It is refused by its size before
    // anything is read.
    ASSERT_EQ(truncate(huge.c_str(), 1ll << 30), 0);
    EXPECT_FALSE(readDemoFile(huge, error).has_value());
    EXPECT_NE(error.find("larger than the 32 MiB"), std::string::npos) << error;
    // Just past the bound as bytes in memory, too.
    std::vector<uint8_t> big(kMaxDemoBytes + 1, 0);
    std::memcpy(big.data(), kDemoMagic, sizeof kDemoMagic);
    EXPECT_FALSE(decodeDemo(big.data(), big.size(), error).has_value());
    EXPECT_NE(error.find("bigger than"), std::string::npos) << error;
}

} // namespace
