// The sound players on SDL's real mixer: the disk driver writes what the device would have played,
// so the tests can hear it.
#include "app/sound/SoundPlayer.h"
#include "support/TestUtil.h"

#include <SDL2/SDL.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A mono 16-bit WAV of a full-scale sine, long enough to still play while the test listens.
std::string sineWav(double seconds) {
    const int rate = 22050;
    const auto n = static_cast<uint32_t>(rate * seconds);
    std::ostringstream w;
    auto u32 = [&](uint32_t v) { w.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { w.write(reinterpret_cast<const char*>(&v), 2); };
    w << "RIFF";
    u32(36 + n * 2);
    w << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    w << "data";
    u32(n * 2);
    for (uint32_t i = 0; i < n; ++i) {
        u16(static_cast<uint16_t>(static_cast<int16_t>(30000 * std::sin(i * 0.12))));
    }
    return w.str();
}

// Loudest sample written by the disk driver after `from` bytes of output.
int peakAfter(const std::string& path, std::streamoff from) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(from);
    int peak = 0;
    int16_t s = 0;
    while (in.read(reinterpret_cast<char*>(&s), 2)) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
}

std::streamoff sizeOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

void listen(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class SoundOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        output = dir.path() + "/mix.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "5", 1);
        wav = dir.write("tone.wav", sineWav(3.0));
    }
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    ScratchDir dir;
    std::string output;
    std::string wav;
};

TEST_F(SoundOnDisk, PlaysStopsAndScalesItsOwnSoundsOnly) {
    std::ostringstream out;
    SoundPlayer music;
    SoundPlayer jingle;
    ASSERT_TRUE(music.start(out));
    ASSERT_TRUE(jingle.start(out));
    EXPECT_EQ(out.str(), "");

    music.play(wav, true);
    listen(300);
    EXPECT_TRUE(music.playing());
    EXPECT_GT(peakAfter(output, 0), 20000);

    // Stopping the music player leaves the other player's sound alone.
    jingle.play(wav, false);
    music.stopAll();
    EXPECT_FALSE(music.playing());
    EXPECT_TRUE(jingle.playing());

    jingle.setVolume(0.1f);
    listen(200);
    const std::streamoff mark = sizeOf(output);
    listen(300);
    const int quiet = peakAfter(output, mark);
    EXPECT_GT(quiet, 500);
    EXPECT_LT(quiet, 5000);
    jingle.stopAll();
    listen(200);
    const std::streamoff silentFrom = sizeOf(output);
    listen(200);
    EXPECT_EQ(peakAfter(output, silentFrom), 0);
}

// A sound path that is a FIFO or a link to a device is not read: the game does not wait in the
// decoder for a writer or for the end of /dev/zero, and the player stays silent.
TEST_F(SoundOnDisk, AFifoOrADeviceIsNotPlayedAndTheGameGoesOn) {
    const std::string fifo = dir.path() + "/fifo.mp3";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string zero = dir.path() + "/zero.mp3";
    std::filesystem::create_symlink("/dev/zero", zero);
    std::ostringstream out;
    SoundPlayer player;
    ASSERT_TRUE(player.start(out));
    for (const std::string& path : {fifo, zero}) {
        player.play(path, true);
        EXPECT_FALSE(player.playing()) << path;
    }
    player.play(wav, false); // a real sound still plays
    EXPECT_TRUE(player.playing());
    player.stopAll();
}

TEST_F(SoundOnDisk, LoopedSoundRepeatsUntilStopped) {
    std::ostringstream out;
    SoundPlayer snore;
    ASSERT_TRUE(snore.start(out));
    const std::string shortWav = dir.write("short.wav", sineWav(0.2));
    snore.play(shortWav, true);
    listen(700); // more than three times the sound's length
    EXPECT_TRUE(snore.playing());
    snore.stopAll();
    EXPECT_FALSE(snore.playing());
}

// Loudest left and right samples of the device's interleaved stereo output after `from` bytes.
std::pair<int, int> stereoPeaksAfter(const std::string& path, std::streamoff from) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(from - from % 4);
    int peaks[2] = {0, 0};
    int16_t s = 0;
    for (int i = 0; in.read(reinterpret_cast<char*>(&s), 2); ++i) {
        peaks[i % 2] = std::max(peaks[i % 2], std::abs(static_cast<int>(s)));
    }
    return {peaks[0], peaks[1]};
}

TEST_F(SoundOnDisk, ADirectionPlacesThePlayersSoundsToThatSide) {
    std::ostringstream out;
    SoundPlayer snore;
    ASSERT_TRUE(snore.start(out));
    struct Case {
        float degrees;
        int louder; // 0 left, 1 right, -1 both alike
    };
    // Set before the sound starts and while it plays; -270 is the same as 90.
    snore.setDirection(90.0f);
    snore.play(wav, true);
    for (const Case& c : {Case{90.0f, 1}, Case{270.0f, 0}, Case{-270.0f, 1}, Case{0.0f, -1}}) {
        SCOPED_TRACE(c.degrees);
        snore.setDirection(c.degrees);
        listen(200);
        const std::streamoff mark = sizeOf(output);
        listen(300);
        const auto [left, right] = stereoPeaksAfter(output, mark);
        if (c.louder < 0) {
            EXPECT_NEAR(left, right, 0.1 * std::max(left, right));
        } else {
            const int near = c.louder == 1 ? right : left;
            const int far = c.louder == 1 ? left : right;
            EXPECT_GT(near, 5000);
            EXPECT_LT(far, near * 3 / 4);
        }
    }
    // A sound started after the direction was set is placed too (the mixer forgets a placement
    // when a channel's sound ends).
    snore.stopAll();
    snore.setDirection(270.0f);
    snore.play(wav, false);
    listen(200);
    const std::streamoff mark = sizeOf(output);
    listen(300);
    const auto [left, right] = stereoPeaksAfter(output, mark);
    EXPECT_LT(right, left * 3 / 4);
    snore.stopAll();
}

TEST(SoundWithoutDevice, SaysSoOnceAndStaysSilent) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::ostringstream out;
    SoundPlayer player;
    EXPECT_FALSE(player.start(out));
    EXPECT_EQ(out.str(), "Could not start engine \n");
    player.play("Assets/sounds/win.mp3", true);
    player.setVolume(0.5f);
    player.stopAll();
    EXPECT_FALSE(player.playing());
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
