/*
 * Each frame's start closes the previous frame's measurement, passes ready GPU samples to the
 * timedemo and the overlay window, and times the new frame only if either wants it.
 */
#include "app/demo/FrameTimes.h"

#include "app/demo/Timedemo.h"

PassTimer* FrameTimes::beginFrame(bool overlayShown) {
    const auto now = std::chrono::steady_clock::now();
    // This runs before overlayShown_ is updated, so the closing frame goes where it was measured
    // for.
    endFrame(now);
    if (overlayShown && !overlayShown_) {
        window_.clear(); // shown again: figures of this showing only
    }
    overlayShown_ = overlayShown;
    route(false);
    measuring_ = overlayShown || timedemo_ != nullptr;
    if (!measuring_) {
        return nullptr;
    }
    passes_.create();
    start_ = now;
    passes_.beginFrame(frame_++);
    return &passes_;
}

void FrameTimes::finish() {
    endFrame(std::chrono::steady_clock::now());
    measuring_ = false;
    route(true);
}

void FrameTimes::endFrame(std::chrono::steady_clock::time_point now) {
    if (!measuring_) {
        return;
    }
    const double ms = std::chrono::duration<double, std::milli>(now - start_).count();
    if (timedemo_ != nullptr) {
        timedemo_->addFrame(ms);
    }
    if (overlayShown_) {
        // frame_ was advanced when this frame began, so its number is frame_ - 1.
        window_.addFrame(frame_ - 1, ms);
    }
}

void FrameTimes::route(bool wait) {
    samples_.clear();
    passes_.collect(samples_, wait);
    for (const PassSample& sample : samples_) {
        if (timedemo_ != nullptr) {
            timedemo_->addPasses(sample);
        }
        if (overlayShown_) {
            window_.addPasses(sample);
        }
    }
}
