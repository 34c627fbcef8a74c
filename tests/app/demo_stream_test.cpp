// A demo streamed to disk as it is recorded: the demo already there is untouched until the end, the
// temporary holds every whole step so far and is replayable, the finished file is byte for byte
// the one the whole-file writer makes, and the stream stops short of the reader's bound.
#include "app/demo/DemoStream.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

std::vector<uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

DemoFile header() {
    DemoFile demo;
    demo.gameVersion = demoGameVersion();
    demo.levelHash = 42;
    demo.physicsVersion = demoPhysicsVersion();
    demo.importVersion = demoImportVersion();
    return demo;
}

TEST(DemoStream, TheOldDemoStaysUntilTheEndAndTheTemporaryReplaysSoFar) {
    ScratchDir dir;
    const std::string path = dir.write("run.demo", "the player's old demo");
    DemoFile demo = header();
    DemoStream stream;
    std::string error;
    ASSERT_TRUE(stream.open(path, error)) << error;
    ASSERT_TRUE(stream.header(demo, error)) << error;
    for (uint32_t i = 1; i <= 130; ++i) {
        DemoStep step;
        step.keys = static_cast<uint16_t>(i % 3);
        step.yaw = wrappedYaw(static_cast<float>(i) * 7.5f);
        ASSERT_TRUE(stream.step(step, error)) << error;
        demo.steps.push_back(step);
        if (i % 60 == 0) {
            const DemoCheck check{i, 1000u + i};
            ASSERT_TRUE(stream.check(check, error)) << error;
            demo.checks.push_back(check);
        }
        if (i == 100) {
            // As a kill would find it: the old demo whole, the recording readable so far.
            std::ifstream old(path);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}),
                      "the player's old demo");
            const std::vector<uint8_t> partial = bytesOf(stream.temporaryPath());
            const std::optional<DemoFile> read = decodeDemo(partial.data(), partial.size(), error);
            ASSERT_TRUE(read.has_value()) << error;
            EXPECT_FALSE(read->finished);
            EXPECT_EQ(read->steps.size(), 100u);
            EXPECT_EQ(read->checks.size(), 1u);
        }
    }
    ASSERT_TRUE(stream.finish(error)) << error;
    EXPECT_EQ(bytesOf(path), encodeDemo(demo));
    EXPECT_TRUE(leftTemporaries(path).empty());
}

TEST(DemoStream, ItIsFullBeforeTheReaderWouldRefuseIt) {
    ScratchDir dir;
    const std::string path = dir.path() + "/full.demo";
    DemoStream stream;
    stream.byteLimit = 2000;
    std::string error;
    ASSERT_TRUE(stream.open(path, error)) << error;
    ASSERT_TRUE(stream.header(header(), error)) << error;
    uint32_t steps = 0;
    while (!stream.full()) {
        ASSERT_TRUE(stream.step(DemoStep{}, error)) << error;
        ++steps;
        ASSERT_TRUE(stream.check(DemoCheck{steps, steps}, error)) << error;
    }
    ASSERT_TRUE(stream.finish(error)) << error;
    const std::vector<uint8_t> bytes = bytesOf(path);
    EXPECT_LE(bytes.size(), 2000u);
    EXPECT_GT(bytes.size(), 2000u - kDemoStepRecordBytes - kDemoCheckRecordBytes -
                                kDemoEndRecordBytes - kDemoStepRecordBytes - kDemoCheckRecordBytes);
    const std::optional<DemoFile> read = decodeDemo(bytes.data(), bytes.size(), error);
    ASSERT_TRUE(read.has_value()) << error;
    EXPECT_EQ(read->steps.size(), steps);
}

// A full disk in the middle of a recording: the old demo stays, the steps so far stay in the
// temporary, and the failure is told.
TEST(DemoStream, AFullDiskKeepsTheOldDemoAndTheStepsSoFar) {
    ScratchDir dir;
    const std::string path = dir.write("run.demo", "old");
    FileOps ops = systemFileOps();
    auto writes = std::make_shared<int>(0);
    const auto real = ops.write;
    ops.write = [writes, real](int fd, const char* data, size_t size) -> ssize_t {
        if (++*writes > 11) {
            errno = ENOSPC;
            return -1;
        }
        return real(fd, data, size);
    };
    std::string temporary;
    {
        DemoStream stream(ops);
        std::string error;
        ASSERT_TRUE(stream.open(path, error)) << error;
        ASSERT_TRUE(stream.header(header(), error)) << error;
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(stream.step(DemoStep{}, error)) << error;
        }
        EXPECT_FALSE(stream.step(DemoStep{}, error));
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
        temporary = stream.temporaryPath();
    }
    EXPECT_EQ(bytesOf(path), std::vector<uint8_t>({'o', 'l', 'd'}));
    const std::vector<uint8_t> kept = bytesOf(temporary);
    std::string error;
    const std::optional<DemoFile> read = decodeDemo(kept.data(), kept.size(), error);
    ASSERT_TRUE(read.has_value()) << error;
    EXPECT_EQ(read->steps.size(), 10u);
}

} // namespace
