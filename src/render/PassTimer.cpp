/*
 * Times GPU passes with a ring of six query slots, one slot per frame. beginFrame picks the slot
 * from the frame number, and begin and end bracket one pass's query at a time. collect reads the
 * slots whose results are ready, oldest first, after any samples that beginFrame had to read early
 * to free their slot.
 */
#include "render/PassTimer.h"

#include <cstddef>
#include <glad/gl.h>

void PassTimer::create() {
    if (created_) {
        return;
    }
    for (Slot& slot : slots_) {
        glGenQueries(kRenderPassCount, slot.queries.data());
        // Keeps the newly generated query names and resets everything else: not pending, no pass
        // used.
        slot = Slot{0, false, {}, slot.queries};
    }
    current_ = -1;
    running_ = false;
    created_ = true;
}

void PassTimer::destroy() {
    if (!created_) {
        return;
    }
    for (Slot& slot : slots_) {
        glDeleteQueries(kRenderPassCount, slot.queries.data());
        slot = Slot{};
    }
    current_ = -1;
    running_ = false;
    created_ = false;
}

void PassTimer::beginFrame(uint64_t frame) {
    if (!created_) {
        return;
    }
    if (running_) {
        end();
    }
    // Frame 13 takes slot 13 % 6 = 1, which frame 7 used last.
    current_ = static_cast<int>(frame % kSlots);
    Slot& slot = slots_[static_cast<size_t>(current_)];
    if (slot.pending) {
        // The GPU is a whole ring behind: this slot's frame must be read before its queries are
        // used again. Its figures are kept for the next collect.
        read(slot, late_);
    }
    slot.frame = frame;
    slot.used = {};
    slot.pending = false;
}

void PassTimer::begin(RenderPass pass) {
    if (!created_ || current_ < 0 || running_) {
        return;
    }
    Slot& slot = slots_[static_cast<size_t>(current_)];
    const size_t index = static_cast<size_t>(pass);
    if (slot.used[index]) {
        return; // timed once a frame; a second run of the pass would lose the first
    }
    glBeginQuery(GL_TIME_ELAPSED, slot.queries[index]);
    slot.used[index] = true;
    slot.pending = true;
    running_ = true;
}

void PassTimer::end() {
    if (!running_) {
        return;
    }
    glEndQuery(GL_TIME_ELAPSED);
    running_ = false;
}

bool PassTimer::available(const Slot& slot) const {
    for (int i = 0; i < kRenderPassCount; ++i) {
        if (slot.used[static_cast<size_t>(i)]) {
            GLuint ready = GL_FALSE;
            glGetQueryObjectuiv(slot.queries[static_cast<size_t>(i)], GL_QUERY_RESULT_AVAILABLE,
                                &ready);
            if (ready == GL_FALSE) {
                return false;
            }
        }
    }
    return true;
}

void PassTimer::read(Slot& slot, std::vector<PassSample>& out) {
    PassSample sample;
    sample.frame = slot.frame;
    for (size_t i = 0; i < static_cast<size_t>(kRenderPassCount); ++i) {
        if (slot.used[i]) {
            GLuint64 nanoseconds = 0;
            glGetQueryObjectui64v(slot.queries[i], GL_QUERY_RESULT, &nanoseconds);
            // Timer results are in nanoseconds: 2,500,000 becomes 2.5 ms.
            sample.ms[i] = static_cast<double>(nanoseconds) / 1.0e6;
            sample.measured[i] = true;
        }
    }
    // Clearing pending lets the slot be reused, and it is never read twice.
    slot.pending = false;
    out.push_back(sample);
}

void PassTimer::collect(std::vector<PassSample>& out, bool wait) {
    if (!created_) {
        return;
    }
    // Early-read samples go first, because their frames are older than any slot that is still
    // pending.
    out.insert(out.end(), late_.begin(), late_.end());
    late_.clear();
    if (running_) {
        end();
    }
    // Oldest first: the slot after the newest frame's holds the oldest.
    for (int k = 1; k <= kSlots; ++k) {
        // With current_ at 1, the slots are visited in the order 2, 3, 4, 5, 0, 1.
        Slot& slot = slots_[static_cast<size_t>((current_ + k) % kSlots)];
        // With wait, read blocks on GL_QUERY_RESULT until results that are not yet available
        // arrive.
        if (slot.pending && (wait || available(slot))) {
            read(slot, out);
        }
    }
}
