#include "physics/step/StepClock.h"

#include <algorithm>
#include <cmath>

namespace {
// A frame a rounding error past whole steps (three 1/60 s steps in a 1/20 s frame) needs no more.
constexpr double kTolerance = 1e-6;
} // namespace

int stepsForFrame(StepClock& clock, float frameTime, float stepSize) {
    if (!(frameTime > 0.0f) || !(stepSize > 0.0f)) {
        return 0; // a clock that stood still or went back simulates nothing
    }
    const double owed = static_cast<double>(frameTime) - clock.ahead;
    if (owed <= kTolerance) {
        clock.ahead = -owed;
        return 0;
    }
    const double step = static_cast<double>(stepSize);
    const double wanted = std::ceil((owed - kTolerance) / step);
    if (wanted > kMaxStepsPerFrame) {
        clock.ahead = 0.0; // a stall: its time beyond the bound is dropped
        return kMaxStepsPerFrame;
    }
    const int steps = static_cast<int>(wanted);
    clock.ahead = std::max(0.0, steps * step - owed);
    return steps;
}

float drawBlend(const StepClock& clock, float stepSize) {
    if (!(stepSize > 0.0f)) {
        return 1.0f;
    }
    return std::clamp(1.0f - static_cast<float>(clock.ahead / stepSize), 0.0f, 1.0f);
}

float boundedFrameTime(float frameTime) {
    return frameTime > 0.0f ? std::min(frameTime, kLongestCountedFrame) : 0.0f;
}
