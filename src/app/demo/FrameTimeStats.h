#pragma once
// Figures over a run of frame times, as the timedemo prints them and the overlay shows them.
// Percentiles follow the nearest-rank rule: the p-th percentile of n frames is the frame at rank
// ceil(p / 100 * n) in ascending order (rank 1 the fastest), so it is always a frame that was
// drawn, and the 99th of fewer than 100 frames is the worst. The median of an even count is the
// mean of the two middle frames.
#include "render/RenderPass.h"

#include <array>
#include <cstddef>
#include <vector>

struct FrameTimeSummary {
    size_t frames = 0;
    double medianMs = 0.0;
    double p95Ms = 0.0;
    double p99Ms = 0.0;
    double worstMs = 0.0;
    double averageFps = 0.0; // frames over their total time
    double totalMs = 0.0;
};

// The value at `percent` (0 to 100) of times sorted ascending, by the nearest-rank rule; 0 for
// none.
double nearestRankPercentile(const std::vector<double>& sorted, double percent);
// All zero for no frames.
FrameTimeSummary summarizeFrameTimes(std::vector<double> frameMs);

// The mean time of each pass over the frames that timed it.
struct PassMeans {
    PassTimes ms{};
    std::array<size_t, kRenderPassCount> frames{}; // 0: the pass has no figure yet
};
void addPassSample(PassMeans& means, const PassSample& sample);
PassMeans finishPassMeans(PassMeans sums);
