#pragma once
// Frame times as the frame loop measures them: each frame's wall time from its start to the next
// frame's start (swap and any wait included), and, only while the overlay shows or a timedemo
// runs, each render pass's GPU time. They feed the overlay's window and the timedemo's record.
// A frame measured for neither makes no GL call for it.
#include "app/demo/FrameTimeWindow.h"
#include "render/PassTimer.h"

#include <chrono>
#include <cstdint>
#include <vector>

class TimedemoRecord;

class FrameTimes {
public:
    explicit FrameTimes(TimedemoRecord* timedemo = nullptr) : timedemo_(timedemo) {}

    // At the start of a frame, with the GL context current: the timer for this frame's passes,
    // or null when neither the overlay nor a timedemo wants them.
    PassTimer* beginFrame(bool overlayShown);
    // After the last frame: its time, and the GPU's last figures (waited for).
    void finish();
    // Before the GL context goes.
    void destroy() { passes_.destroy(); }

    const FrameTimeWindow& window() const { return window_; }
    // Frames measured so far, the one begun last included.
    uint64_t framesMeasured() const { return frame_; }

private:
    void endFrame(std::chrono::steady_clock::time_point now);
    void route(bool wait);

    TimedemoRecord* timedemo_;
    PassTimer passes_;
    FrameTimeWindow window_;
    std::vector<PassSample> samples_;
    std::chrono::steady_clock::time_point start_{};
    bool measuring_ = false; // the frame begun last is measured
    bool overlayShown_ = false;
    uint64_t frame_ = 0;
};
