#pragma once
// The GPU time of each render pass, from GL timer queries (GL_TIME_ELAPSED). Each timed frame uses
// one slot of a small ring of queries; a slot's results are read once the GL reports them
// available, a frame or more later, so reading never waits on the GPU. Only a GPU a whole ring of
// frames behind makes the start of a frame wait for the oldest results.
//
// Per frame: beginFrame(n); for each pass begin(pass) ... end(); now and then collect(samples).
// Passes never overlap (the GL times one query of a kind at a time); ScopedPassTime keeps that.
#include "render/RenderPass.h"

#include <array>
#include <cstdint>
#include <vector>

class PassTimer {
public:
    static constexpr int kSlots = 6;

    PassTimer() = default;
    PassTimer(const PassTimer&) = delete;
    PassTimer& operator=(const PassTimer&) = delete;

    // Needs the current GL context; destroy before the context goes.
    void create();
    void destroy();
    bool created() const { return created_; }

    void beginFrame(uint64_t frame);
    void begin(RenderPass pass);
    void end();
    // Between frames: appends the passes of every timed frame whose results are in; with `wait`,
    // of every one.
    void collect(std::vector<PassSample>& out, bool wait = false);

private:
    struct Slot {
        uint64_t frame = 0;
        bool pending = false; // queries issued, results not read yet
        std::array<bool, kRenderPassCount> used{};
        std::array<uint32_t, kRenderPassCount> queries{};
    };
    bool available(const Slot& slot) const;
    void read(Slot& slot, std::vector<PassSample>& out);

    std::array<Slot, kSlots> slots_{};
    std::vector<PassSample> late_; // read early to free their slot, not collected yet
    int current_ = -1;             // the slot of the frame being timed
    bool running_ = false;
    bool created_ = false;
};

// Times passes from construction to destruction, one after another. Without a timer it does
// nothing at all, so an untimed frame makes no GL call for it.
class ScopedPassTime {
public:
    ScopedPassTime(PassTimer* timer, RenderPass pass) : timer_(timer) { next(pass); }
    ~ScopedPassTime() { stop(); }
    ScopedPassTime(const ScopedPassTime&) = delete;
    ScopedPassTime& operator=(const ScopedPassTime&) = delete;

    // Ends the pass being timed and starts timing `pass`.
    void next(RenderPass pass) {
        stop();
        if (timer_ != nullptr) {
            timer_->begin(pass);
            running_ = true;
        }
    }
    void stop() {
        if (running_) {
            timer_->end();
            running_ = false;
        }
    }

private:
    PassTimer* timer_;
    bool running_ = false;
};
