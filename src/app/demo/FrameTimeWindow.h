#pragma once
// The frame-time overlay's figures: the frames of the last two seconds, whatever the frame rate,
// summed up twice a second so the numbers hold still long enough to read. The passes' GPU times
// arrive a few frames after their frames and join them in the window by frame number.
#include "app/demo/FrameTimeStats.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class FrameTimeWindow {
public:
    static constexpr double kSpanMs = 2000.0;
    static constexpr double kRefreshMs = 500.0;
    // Past 5000 frames a second the window covers less than its span.
    static constexpr size_t kMaxFrames = 10000;

    void addFrame(uint64_t frame, double ms);
    void addPasses(const PassSample& sample);
    void clear();

    // The figures as last summed up.
    const FrameTimeSummary& summary() const { return summary_; }
    const PassMeans& passes() const { return passes_; }
    // The frames the window holds now and the time they cover.
    size_t frames() const { return entries_.size(); }
    double spanMs() const { return spanMs_; }

private:
    struct Entry {
        uint64_t frame = 0;
        double ms = 0.0;
        PassSample passes;
    };
    void refresh();

    std::deque<Entry> entries_;
    double spanMs_ = 0.0;
    double sinceRefreshMs_ = 0.0;
    FrameTimeSummary summary_;
    PassMeans passes_;
};

// The overlay's text: a title and rows of two figures (label, value) side by side, the frame
// times on the left and the passes on the right.
struct FrameTimeTable {
    std::string title;
    std::vector<std::array<std::string, 4>> rows;
};
FrameTimeTable frameTimeTable(const FrameTimeSummary& summary, const PassMeans& passes);
