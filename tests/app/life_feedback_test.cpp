// What a change of life shows: the red flash, the life bar's trail and glow, frame-rate free.
#include "app/rules/LifeFeedback.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

const float kRates[] = {20.0f, 30.0f, 60.0f, 144.0f, 240.0f, 500.0f, 1000.0f, 2000.0f};

// Runs `seconds` of frames at the rate, life held at `life`.
void run(LifeFeedback& f, int life, float fps, float seconds) {
    const int frames = static_cast<int>(std::lround(seconds * fps));
    for (int i = 0; i < frames; ++i) {
        f.observe(life, 1.0f / fps);
    }
}

TEST(LifeFeedback, AHitFlashesAndLeavesATrailThatShrinksToTheBarAtEveryRate) {
    for (float fps : kRates) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        LifeFeedback f;
        f.reset(100);
        EXPECT_EQ(f.observe(100, 1.0f / fps), LifeChange::None);
        EXPECT_EQ(f.flash, 0.0f);
        EXPECT_EQ(f.observe(40, 1.0f / fps), LifeChange::Hurt);
        EXPECT_EQ(f.flash, 1.0f);
        EXPECT_EQ(f.trail, 1.0f); // the lost part still shows where the bar ended
        run(f, 40, fps, 0.2f);
        EXPECT_NEAR(f.flash, 1.0f - 0.2f / LifeFeedback::kFlashSeconds, 0.02f);
        EXPECT_EQ(f.trail, 1.0f); // held for a moment ...
        run(f, 40, fps, 0.3f);
        // ... then shrinking at its speed.
        EXPECT_NEAR(f.trail, 1.0f - LifeFeedback::kTrailSpeed * 0.2f, 0.03f);
        EXPECT_EQ(f.flash, 0.0f);
        run(f, 40, fps, 1.0f);
        EXPECT_FLOAT_EQ(f.trail, 0.4f); // never below the bar
    }
}

TEST(LifeFeedback, AHitShowsInTwoFramesHoweverSlowTheyCome) {
    for (float fps : {0.5f, 1.0f, 2.0f, 5.0f, 20.0f, 60.0f, 240.0f, 2000.0f}) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        LifeFeedback f;
        f.reset(100);
        f.observe(100, 1.0f / fps);
        f.observe(40, 1.0f / fps); // the hit's frame
        EXPECT_EQ(f.flash, 1.0f);
        EXPECT_EQ(f.trail, 1.0f);
        f.observe(40, 1.0f / fps); // the next frame still shows both
        EXPECT_GE(f.flash, LifeFeedback::kHeldFlash);
        EXPECT_EQ(f.trail, 1.0f);
        // Then they fade on the clock as before: gone a second and a half later at any rate.
        run(f, 40, fps, 1.5f);
        f.observe(40, 1.0f / fps);
        EXPECT_EQ(f.flash, 0.0f);
        EXPECT_FLOAT_EQ(f.trail, 0.4f);
    }
}

TEST(LifeFeedback, FoodGlowsARestartIsNoFeastAndBrokenTimesStandStill) {
    LifeFeedback f;
    f.reset(40);
    EXPECT_EQ(f.observe(70, 0.016f), LifeChange::Fed);
    EXPECT_EQ(f.glow, 1.0f);
    EXPECT_EQ(f.flash, 0.0f);
    EXPECT_FLOAT_EQ(f.trail, 0.7f);
    run(f, 70, 60.0f, LifeFeedback::kGlowSeconds + 0.05f);
    EXPECT_EQ(f.glow, 0.0f);

    // A second hit while the first trail still shows keeps the trail at the highest life.
    f.reset(100);
    f.observe(40, 0.016f);
    f.observe(10, 0.016f);
    EXPECT_EQ(f.trail, 1.0f);

    // A new game at full life is no change.
    f.reset(100);
    EXPECT_EQ(f.observe(100, 0.016f), LifeChange::None);
    EXPECT_EQ(f.glow, 0.0f);
    EXPECT_EQ(f.trail, 1.0f);

    f.observe(40, 0.016f);
    const LifeFeedback before = f;
    for (float broken : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
        f.observe(40, broken);
        EXPECT_EQ(f.flash, before.flash);
        EXPECT_EQ(f.trail, before.trail);
    }
}

} // namespace
