// How a frame's time is cut for the cub's moves and the physics steps.
#include "physics/FrameSlices.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameSlices, CutsLongFramesIntoStepsAndSimulatesAtMostATenthOfASecond) {
    constexpr float kStep = 1.0f / 60.0f;
    struct Case {
        float frameTime;
        int count;
        float length;
    };
    const Case cases[] = {
        {1.0f / 2000.0f, 1, 1.0f / 2000.0f},
        {1.0f / 144.0f, 1, 1.0f / 144.0f},
        {kStep, 1, kStep},
        {0.02f, 2, 0.01f},
        {1.0f / 30.0f, 2, kStep},
        {1.0f / 20.0f, 3, kStep}, // not four slices for a rounding error
        {0.1f, 6, kStep},
        {1.5f, 6, kStep}, // a hitch simulates a tenth of a second
        {0.0f, 1, 0.0f},  // the cub still turns with the camera
        {-0.01f, 1, 0.0f},
    };
    for (const Case& c : cases) {
        const FrameSlices slices = sliceFrame(c.frameTime, kStep);
        EXPECT_EQ(slices.count, c.count) << c.frameTime;
        EXPECT_NEAR(slices.length, c.length, 1e-7f) << c.frameTime;
    }
}

} // namespace
