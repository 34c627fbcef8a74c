#include "physics/FrameSlices.h"

#include <algorithm>
#include <cmath>

namespace {
// A frame a rounding error longer than whole steps (1/20 s against 1/60 s) is not one more slice.
constexpr float kSliceTolerance = 1e-4f;
} // namespace

FrameSlices sliceFrame(float frameTime, float stepSize) {
    if (!(frameTime > 0.0f) || !(stepSize > 0.0f)) {
        return {1, 0.0f}; // the cub still turns with the camera
    }
    const float simulated = std::min(frameTime, kMaxSimulatedFrame);
    const int count =
        std::max(1, static_cast<int>(std::ceil(simulated / stepSize - kSliceTolerance)));
    return {count, simulated / static_cast<float>(count)};
}
