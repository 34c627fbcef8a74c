// The window sizes a context takes: every target and the viewport must fit its limits.
#include "render/RenderLimits.h"
#include "support/GlContext.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderLimits, ASizeFitsOnlyWhenTexturesRenderbuffersAndViewportAllTakeIt) {
    // A small GPU whose renderbuffers and viewport fall short of its textures.
    const GlSizeLimits small{8192, 4096, 8192, 2048};
    struct Case {
        int width, height;
        bool fits;
    };
    const Case cases[] = {
        {1600, 900, true},   {4096, 2048, true}, {4097, 900, false}, // past the renderbuffers
        {1600, 2049, false},                                         // past the viewport height
        {0, 900, false},     {1600, -1, false},  {1, 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sizeFits(c.width, c.height, small), c.fits) << c.width << " x " << c.height;
    }
    const GlSizeLimits narrowViewport{16384, 16384, 1920, 16384};
    EXPECT_FALSE(sizeFits(2560, 1440, narrowViewport));
    EXPECT_TRUE(sizeFits(1920, 16384, narrowViewport));
}

class RenderLimitsInContext : public GlTest {};

TEST_F(RenderLimitsInContext, TheContextReportsAtLeastWhatGl33Promises) {
    const GlSizeLimits limits = queryGlSizeLimits();
    EXPECT_GE(limits.maxTextureSize, 1024);
    EXPECT_GE(limits.maxRenderbufferSize, 1024);
    EXPECT_GE(limits.maxViewportWidth, limits.maxTextureSize);
    EXPECT_GE(limits.maxViewportHeight, limits.maxTextureSize);
    EXPECT_TRUE(sizeFits(1600, 900, limits));
    EXPECT_FALSE(sizeFits(limits.maxTextureSize + 1, 900, limits));
}

} // namespace
