// The demo file: what the recorder writes reads back bit for bit, and every file this game did
// not write whole is refused with a reason, never a crash or a runaway allocation.
#include "app/demo/DemoFile.h"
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
#include <unistd.h>

namespace {

DemoFile sampleDemo() {
    DemoFile demo;
    demo.gameVersion = demoGameVersion();
    for (uint32_t i = 0; i < 150; ++i) {
        DemoStep step;
        step.keys = static_cast<uint16_t>(i % 7 == 0 ? 0x3ff : (1u << (i % kDemoKeyCount)));
        step.flags = i == 90 ? kDemoRestart : (i % 11 == 0 ? kDemoCubStands : 0);
        step.yaw = 1.2f + 0.1f * static_cast<float>(i) - 400.0f;
        step.pitch = -31.7f + 0.37f * static_cast<float>(i % 100);
        demo.steps.push_back(step);
    }
    demo.checks = {{60, 0x0123456789abcdefull}, {120, 0xfedcba9876543210ull}, {150, 1}};
    return demo;
}

// Offsets into the sample's bytes.
constexpr size_t kFormatAt = 8;
constexpr size_t kVersionLengthAt = 10;
size_t stepRateAt() {
    return kVersionLengthAt + 1 + demoGameVersion().size();
}
size_t stepCountAt() {
    return stepRateAt() + 2;
}
size_t checkCountAt() {
    return stepCountAt() + 4;
}
size_t stepAt(size_t i) {
    return checkCountAt() + 4 + i * 11;
}
size_t checkAt(size_t i, size_t steps = 150) {
    return stepAt(steps) + i * 12;
}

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
    const uint64_t sum = fnv1a(b.data(), b.size() - 8);
    for (int i = 0; i < 8; ++i) {
        b[b.size() - 8 + i] = static_cast<uint8_t>(sum >> (8 * i));
    }
}

TEST(DemoFile, WhatIsWrittenReadsBackBitForBit) {
    const DemoFile demo = sampleDemo();
    ScratchDir dir;
    const std::string path = dir.path() + "/run.demo";
    std::string error;
    ASSERT_TRUE(writeDemoFile(path, demo, error)) << error;
    const std::optional<DemoFile> back = readDemoFile(path, error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->gameVersion, demo.gameVersion);
    EXPECT_EQ(back->stepRate, 60);
    ASSERT_EQ(back->steps.size(), demo.steps.size());
    for (size_t i = 0; i < demo.steps.size(); ++i) {
        EXPECT_EQ(back->steps[i].keys, demo.steps[i].keys) << i;
        EXPECT_EQ(back->steps[i].flags, demo.steps[i].flags) << i;
        EXPECT_EQ(std::memcmp(&back->steps[i].yaw, &demo.steps[i].yaw, 4), 0) << i;
        EXPECT_EQ(std::memcmp(&back->steps[i].pitch, &demo.steps[i].pitch, 4), 0) << i;
    }
    ASSERT_EQ(back->checks.size(), 3u);
    EXPECT_EQ(back->checks[1].step, 120u);
    EXPECT_EQ(back->checks[1].hash, 0xfedcba9876543210ull);
    // Written whole under another name, then renamed: nothing is left beside it.
    EXPECT_NE(access((path + ".part").c_str(), F_OK), 0);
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
        for (bool flying : {false, true}) {
            Player cub;
            cub.flyMode = flying;
            Asked keys(down);
            cub.processInput(keys, 1.0f / 60.0f);
            polled.insert(keys.keys.begin(), keys.keys.end());
        }
    }
    ASSERT_FALSE(polled.empty());
    for (int key : polled) {
        EXPECT_NE(std::find(kDemoKeys, kDemoKeys + kDemoKeyCount, key), kDemoKeys + kDemoKeyCount)
            << "key " << key << " is polled but not recorded";
    }
}

struct Hostile {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason; // part of the error the reader gives
};

TEST(DemoFile, HostileFilesAreRefusedWithAReason) {
    const std::vector<uint8_t> good = encodeDemo(sampleDemo());
    const Hostile cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "not an Oskra demo"},
        {"another file type", [](auto& b) { b[0] = 'P'; }, "not an Oskra demo"},
        {"only the magic", [](auto& b) { b.resize(8); }, "truncated"},
        {"a later format", [](auto& b) { b[kFormatAt] = 2; }, "demo format 2"},
        {"cut in the header", [](auto& b) { b.resize(stepRateAt()); }, "checksum"},
        {"cut in the steps", [](auto& b) { b.resize(stepAt(75) + 5); }, "checksum"},
        {"cut in the hashes", [](auto& b) { b.resize(checkAt(1) + 3); }, "checksum"},
        {"last byte missing", [](auto& b) { b.pop_back(); }, "checksum"},
        {"one step's bit flipped", [](auto& b) { b[stepAt(40)] ^= 0x01; }, "checksum"},
        {"a byte appended", [](auto& b) { b.push_back(0); }, "checksum"},
        {"another game version",
         [](auto& b) {
             b[kVersionLengthAt + 1] ^= 0x7f;
             reseal(b);
         },
         "recorded by Oskra"},
        {"version longer than allowed",
         [](auto& b) {
             b[kVersionLengthAt] = 200;
             reseal(b);
         },
         "game version"},
        {"version running past the end",
         [](auto& b) {
             b.resize(kVersionLengthAt + 1 + 8);
             b[kVersionLengthAt] = 60;
             reseal(b);
         },
         "truncated"},
        {"another step rate",
         [](auto& b) {
             b[stepRateAt()] = 120;
             reseal(b);
         },
         "120 steps a second"},
        {"four billion steps",
         [](auto& b) {
             put32(b, stepCountAt(), 0xffffffffu);
             reseal(b);
         },
         "counts do not match"},
        {"hash count off by one",
         [](auto& b) {
             put32(b, checkCountAt(), 4);
             reseal(b);
         },
         "counts do not match"},
        {"a key the cub does not poll",
         [](auto& b) {
             b[stepAt(3) + 1] = 0x80;
             reseal(b);
         },
         "step 4"},
        {"an unknown flag",
         [](auto& b) {
             b[stepAt(5) + 2] = 0x40;
             reseal(b);
         },
         "step 6"},
        {"yaw not a number",
         [](auto& b) {
             putFloat(b, stepAt(7) + 3, std::numeric_limits<float>::quiet_NaN());
             reseal(b);
         },
         "step 8"},
        {"yaw infinite",
         [](auto& b) {
             putFloat(b, stepAt(7) + 3, std::numeric_limits<float>::infinity());
             reseal(b);
         },
         "step 8"},
        {"pitch past straight down",
         [](auto& b) {
             putFloat(b, stepAt(9) + 7, -120.0f);
             reseal(b);
         },
         "step 10"},
        {"hashes out of order",
         [](auto& b) {
             put32(b, checkAt(1), 30);
             reseal(b);
         },
         "out of order"},
        {"hash after the last step",
         [](auto& b) {
             put32(b, checkAt(2), 151);
             reseal(b);
         },
         "out of order"},
        {"hash before the first step",
         [](auto& b) {
             put32(b, checkAt(0), 0);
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
    EXPECT_TRUE(decodeDemo(good.data(), good.size(), error).has_value()) << error;
}

TEST(DemoFile, FilesThatCannotBeDemosAreRefusedBeforeTheyAreRead) {
    ScratchDir dir;
    std::string error;
    EXPECT_FALSE(readDemoFile(dir.path() + "/missing.demo", error).has_value());
    EXPECT_EQ(error, "cannot be opened");
    EXPECT_FALSE(readDemoFile(dir.path(), error).has_value());
    EXPECT_EQ(error, "cannot be opened");
    // A sparse file past the bound: refused by its size, without reading its gigabyte.
    const std::string huge = dir.write("huge.demo", "OSKRADEM");
    ASSERT_EQ(truncate(huge.c_str(), 1ll << 30), 0);
    EXPECT_FALSE(readDemoFile(huge, error).has_value());
    EXPECT_NE(error.find("bigger than"), std::string::npos) << error;
    // Just past the bound as bytes in memory, too.
    std::vector<uint8_t> big(kMaxDemoBytes + 1, 0);
    std::memcpy(big.data(), kDemoMagic, sizeof kDemoMagic);
    EXPECT_FALSE(decodeDemo(big.data(), big.size(), error).has_value());
    EXPECT_NE(error.find("bigger than"), std::string::npos) << error;
}

} // namespace
