// Captions as pure bookkeeping: each sound's line, the side the snore is heard from as its stereo
// placement puts it, and how long a line stays, the same at every frame rate.
#include "app/rules/Captions.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

const float kRates[] = {20.0f, 30.0f, 60.0f, 144.0f, 240.0f, 500.0f, 1000.0f, 2000.0f};

TEST(Captions, TheSnoresSideFollowsItsStereoPlacement) {
    struct Case {
        float degrees;
        const char* side;
    };
    // 0 ahead, 90 right, 180 behind, 270 left, as the sound player pans it.
    const Case cases[] = {
        {0.0f, "ahead"},        {22.0f, "ahead"},        {23.0f, "ahead right"},
        {45.0f, "ahead right"}, {90.0f, "right"},        {135.0f, "behind right"},
        {180.0f, "behind"},     {225.0f, "behind left"}, {270.0f, "left"},
        {315.0f, "ahead left"}, {337.0f, "ahead left"},  {338.0f, "ahead"},
        {359.9f, "ahead"},      {-90.0f, "left"},        {450.0f, "right"},
        {-725.0f, "ahead"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(soundSide(c.degrees), c.side) << c.degrees;
    }
    EXPECT_EQ(soundSide(std::numeric_limits<float>::quiet_NaN()), "ahead");
    EXPECT_EQ(soundSide(std::numeric_limits<float>::infinity()), "ahead");
}

TEST(Captions, EachSoundHasItsLine) {
    EXPECT_EQ(captionText(CaptionSound::Hit), "[Hit]");
    EXPECT_EQ(captionText(CaptionSound::Food), "[Food]");
    EXPECT_EQ(captionText(CaptionSound::WinJingle), "[Win jingle]");
    EXPECT_EQ(captionText(CaptionSound::GameOverJingle), "[Game-over jingle]");
    Captions c;
    c.snore(true, 300.0f);
    ASSERT_EQ(c.lines().size(), 1u);
    EXPECT_EQ(c.lines()[0], "[Mother snoring, ahead left]");
    c.snore(true, 80.0f); // the cub turned: she is now on the right
    EXPECT_EQ(c.lines()[0], "[Mother snoring, right]");
    c.snore(false, 80.0f);
    EXPECT_TRUE(c.lines().empty());
}

TEST(Captions, AOneOffLineShowsForItsSecondsAtEveryRate) {
    for (float fps : kRates) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        const float dt = 1.0f / fps;
        for (CaptionSound sound : {CaptionSound::Hit, CaptionSound::Food, CaptionSound::WinJingle,
                                   CaptionSound::GameOverJingle}) {
            Captions c;
            int shownFrames = 0;
            // As the frame runs it: time passes, then the frame's sounds start.
            for (int frame = 0; frame < static_cast<int>(6.0f * fps); ++frame) {
                c.elapse(dt);
                if (frame == 10) {
                    c.heard(sound);
                }
                const auto lines = c.lines();
                if (!lines.empty()) {
                    EXPECT_EQ(lines.back(), captionText(sound));
                    ++shownFrames;
                }
            }
            const float shown = static_cast<float>(shownFrames) * dt;
            EXPECT_GE(shown, kCaptionSeconds - 1e-3f);
            EXPECT_LE(shown, kCaptionSeconds + dt + 1e-3f);
        }
    }
}

TEST(Captions, TheSameSoundAgainStartsItsTimeAnewAndTheOldestGivesWay) {
    Captions c;
    c.heard(CaptionSound::Hit);
    c.elapse(2.0f);
    c.heard(CaptionSound::Hit);
    c.elapse(2.0f);
    ASSERT_EQ(c.lines(), std::vector<std::string>{"[Hit]"}); // one line, 1 s still to go
    c.elapse(1.01f);
    EXPECT_TRUE(c.lines().empty());

    c.snore(true, 180.0f);
    c.heard(CaptionSound::Hit);
    c.heard(CaptionSound::Food);
    c.heard(CaptionSound::WinJingle);
    c.heard(CaptionSound::GameOverJingle);
    const std::vector<std::string> expected = {"[Mother snoring, behind]", "[Food]", "[Win jingle]",
                                               "[Game-over jingle]"};
    EXPECT_EQ(c.lines(), expected);
    // A hostile frame time passes no time rather than clearing or freezing the lines for ever.
    c.elapse(std::numeric_limits<float>::quiet_NaN());
    c.elapse(-5.0f);
    EXPECT_EQ(c.lines(), expected);
}

} // namespace
