// The render passes' GPU timer against a real context: every timed frame comes back once, with
// figures for exactly the passes it ran, whether its results are read as they arrive or a whole
// ring of frames late.
#include "render/PassTimer.h"
#include "RenderFixtures.h"
#include "support/GlContext.h"

#include <algorithm>
#include <cmath>
#include <glad/gl.h>
#include <vector>

namespace {

// An off-screen target cleared again and again: work the GPU has to do.
class Work {
public:
    Work() { target_.bind(); }
    void clears(int count) const {
        for (int i = 0; i < count; ++i) {
            glClearColor(0.1f * static_cast<float>(i % 10), 0.3f, 0.6f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
    }

private:
    ColourTarget target_{512, 512};
};

class PassTimerTest : public GlTest {};

void expectSane(const PassSample& s) {
    for (size_t i = 0; i < size_t(kRenderPassCount); ++i) {
        EXPECT_TRUE(std::isfinite(s.ms[i]));
        EXPECT_GE(s.ms[i], 0.0);
        if (!s.measured[i]) {
            EXPECT_EQ(s.ms[i], 0.0);
        }
    }
}

TEST_F(PassTimerTest, EveryFrameComesBackOnceWithThePassesItRanEvenWhenReadARingLate) {
    const Work work;
    PassTimer timer;
    timer.create();
    // Nothing is collected until the end: the ring wraps three times over.
    const uint64_t frames = PassTimer::kSlots * 3 + 1;
    for (uint64_t f = 0; f < frames; ++f) {
        timer.beginFrame(f);
        {
            ScopedPassTime time(&timer, RenderPass::Shadow);
            work.clears(8);
            time.next(RenderPass::Scene);
            work.clears(2);
            if (f % 2 == 0) {
                time.next(RenderPass::Composite);
                work.clears(1);
            }
        }
        // A pass is timed once a frame, and never inside another: the GL times one at a time.
        timer.begin(RenderPass::Shadow);
        timer.end();
        timer.begin(RenderPass::Hud);
        timer.begin(RenderPass::Blur);
        work.clears(1);
        timer.end();
        timer.end();
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<PassSample> samples;
    timer.collect(samples, true);
    ASSERT_EQ(samples.size(), frames);
    std::sort(samples.begin(), samples.end(),
              [](const PassSample& a, const PassSample& b) { return a.frame < b.frame; });
    double shadow = 0.0;
    for (uint64_t f = 0; f < frames; ++f) {
        SCOPED_TRACE(f);
        const PassSample& s = samples[f];
        EXPECT_EQ(s.frame, f);
        EXPECT_TRUE(s.measured[size_t(RenderPass::Shadow)]);
        EXPECT_TRUE(s.measured[size_t(RenderPass::Scene)]);
        EXPECT_FALSE(s.measured[size_t(RenderPass::Blur)]);
        EXPECT_EQ(s.measured[size_t(RenderPass::Composite)], f % 2 == 0);
        EXPECT_TRUE(s.measured[size_t(RenderPass::Hud)]);
        expectSane(s);
        shadow += s.ms[size_t(RenderPass::Shadow)];
    }
    EXPECT_GT(shadow, 0.0); // eight clears of a 512 x 512 target a frame take some time
    samples.clear();
    timer.collect(samples, true);
    EXPECT_TRUE(samples.empty()) << "each frame comes back once";
    timer.destroy();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PassTimerTest, ReadingResultsAsTheyArriveLosesNoFrame) {
    const Work work;
    PassTimer timer;
    timer.create();
    std::vector<PassSample> samples;
    const uint64_t frames = 40;
    for (uint64_t f = 0; f < frames; ++f) {
        timer.beginFrame(f);
        {
            const ScopedPassTime time(&timer, RenderPass::Scene);
            work.clears(3);
        }
        timer.collect(samples); // between frames, never waiting
    }
    timer.collect(samples, true);
    ASSERT_EQ(samples.size(), frames);
    std::vector<bool> seen(frames, false);
    for (const PassSample& s : samples) {
        ASSERT_LT(s.frame, frames);
        EXPECT_FALSE(seen[s.frame]) << s.frame;
        seen[s.frame] = true;
        EXPECT_TRUE(s.measured[size_t(RenderPass::Scene)]);
        expectSane(s);
    }
    timer.destroy();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
