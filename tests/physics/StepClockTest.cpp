// How frame time becomes whole physics steps and how far the drawn cub is blended between them.
#include "physics/step/StepClock.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr float kStep = 1.0f / 60.0f;

// Steps run over a second of frames at the given rate.
int stepsInASecond(float fps) {
    StepClock clock;
    int steps = 0;
    for (int f = 0; f < static_cast<int>(std::lround(fps)); ++f) {
        steps += stepsForFrame(clock, 1.0f / fps, kStep);
    }
    return steps;
}

TEST(StepClock, RunsSixtyStepsASecondAtEveryFrameRate) {
    for (float fps : {20.0f, 30.0f, 60.0f, 144.0f, 240.0f, 500.0f, 1000.0f, 2000.0f}) {
        EXPECT_EQ(stepsInASecond(fps), 60) << fps << " fps";
    }
}

TEST(StepClock, TakesAStepAsSoonAsAFrameReachesIntoIt) {
    struct Case {
        const char* name;
        float frameTime;
        int steps;
    };
    const Case cases[] = {
        {"one 60 Hz frame", kStep, 1},
        {"a 1 ms frame starts the next step", 0.001f, 1},
        {"a 20 Hz frame is three steps, not four for a rounding error", 1.0f / 20.0f, 3},
        {"a tenth of a second", 0.1f, kMaxStepsPerFrame},
        {"a 1.5 s hitch runs a tenth of a second", 1.5f, kMaxStepsPerFrame},
        {"no time", 0.0f, 0},
        {"a clock that went back", -0.01f, 0},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        StepClock clock;
        EXPECT_EQ(stepsForFrame(clock, c.frameTime, kStep), c.steps) << c.name;
        EXPECT_GE(clock.ahead, 0.0) << c.name;
        EXPECT_LT(clock.ahead, kStep) << c.name;
    }
}

TEST(StepClock, AStallIsDroppedNotCaughtUpOnLater) {
    StepClock clock;
    EXPECT_EQ(stepsForFrame(clock, 1.5f, kStep), kMaxStepsPerFrame);
    // The next ordinary frame runs one step, not the 84 the stall left unsimulated.
    EXPECT_EQ(stepsForFrame(clock, kStep, kStep), 1);
}

TEST(StepClock, TheDrawnCubGlidesThroughEachStep) {
    // At 1000 frames a second a step is taken on the first frame that reaches into it, then the
    // blend grows with every frame until the frame time catches up with the step.
    StepClock clock;
    EXPECT_EQ(stepsForFrame(clock, 0.001f, kStep), 1);
    float last = drawBlend(clock, kStep);
    EXPECT_NEAR(last, 0.06f, 1e-3f);
    for (int f = 1; f < 16; ++f) {
        EXPECT_EQ(stepsForFrame(clock, 0.001f, kStep), 0) << f;
        const float blend = drawBlend(clock, kStep);
        EXPECT_GT(blend, last) << f;
        last = blend;
    }
    EXPECT_NEAR(last, 0.96f, 1e-3f);
    EXPECT_EQ(stepsForFrame(clock, 0.001f, kStep), 1); // the 17th millisecond is the next step
    EXPECT_NEAR(drawBlend(clock, kStep), 0.02f, 1e-3f);
    // At 60 frames a second every frame ends where its step ends: the cub is drawn where it is.
    StepClock sixty;
    for (int f = 0; f < 120; ++f) {
        ASSERT_EQ(stepsForFrame(sixty, kStep, kStep), 1);
        ASSERT_NEAR(drawBlend(sixty, kStep), 1.0f, 1e-5f);
    }
}

} // namespace
