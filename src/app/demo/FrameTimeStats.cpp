/*
 * Reduces frame times to a median, nearest-rank percentiles, the worst, the total and an average
 * rate, and averages each pass's GPU time over the frames that measured it.
 */
#include "app/demo/FrameTimeStats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

double nearestRankPercentile(const std::vector<double>& sorted, double percent) {
    if (sorted.empty()) {
        return 0.0;
    }
    // For 10 frames at 95: 0.95 * 10 = 9.5, ceiled to rank 10, the worst frame.
    const double wanted =
        std::ceil(std::clamp(percent, 0.0, 100.0) / 100.0 * static_cast<double>(sorted.size()));
    // Percent 0 gives 0 here; the clamp to 1 turns that into the fastest frame instead of index
    // -1.
    const size_t rank = std::clamp<size_t>(static_cast<size_t>(wanted), 1, sorted.size());
    return sorted[rank - 1];
}

FrameTimeSummary summarizeFrameTimes(std::vector<double> frameMs) {
    FrameTimeSummary s;
    if (frameMs.empty()) {
        return s;
    }
    std::sort(frameMs.begin(), frameMs.end());
    const size_t n = frameMs.size();
    s.frames = n;
    // For 4 sorted times this averages indices 1 and 2.
    s.medianMs = n % 2 == 1 ? frameMs[n / 2] : (frameMs[n / 2 - 1] + frameMs[n / 2]) * 0.5;
    s.p95Ms = nearestRankPercentile(frameMs, 95.0);
    s.p99Ms = nearestRankPercentile(frameMs, 99.0);
    s.worstMs = frameMs.back();
    const double totalMs = std::accumulate(frameMs.begin(), frameMs.end(), 0.0);
    s.totalMs = totalMs;
    // When every time is 0 the total is 0, and the rate stays 0 rather than dividing by zero.
    s.averageFps = totalMs > 0.0 ? static_cast<double>(n) * 1000.0 / totalMs : 0.0;
    return s;
}

void addPassSample(PassMeans& means, const PassSample& sample) {
    for (size_t i = 0; i < static_cast<size_t>(kRenderPassCount); ++i) {
        if (sample.measured[i]) {
            means.ms[i] += sample.ms[i];
            ++means.frames[i];
        }
    }
}

PassMeans finishPassMeans(PassMeans sums) {
    for (size_t i = 0; i < static_cast<size_t>(kRenderPassCount); ++i) {
        // A pass never measured keeps count 0 and sum 0, which readers show as no figure.
        if (sums.frames[i] > 0) {
            sums.ms[i] /= static_cast<double>(sums.frames[i]);
        }
    }
    return sums;
}
