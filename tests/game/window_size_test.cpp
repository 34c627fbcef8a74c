// A window size the GL context cannot render at: the level falls back to the default size, with
// the settings' warning line, before its render targets could fail and leave the window black.
#include "app/Level.h"
#include "physics/camera/Camera.h"
#include "render/RenderLimits.h"
#include "support/GameHarness.h"
#include "support/GlContext.h"
#include "support/TestUtil.h"

#include <glad/gl.h>
#include <gtest/gtest.h>
#include <string>

namespace {

bool targetsComplete(const BloomTargets& bloom) {
    bool complete = true;
    for (uint32_t framebuffer :
         {bloom.sceneFramebuffer, bloom.pingpongFramebuffers[0], bloom.pingpongFramebuffers[1]}) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

class WindowSize : public GlTest {};

TEST_F(WindowSize, ASizeBeyondTheContextsLimitsFallsBackToTheDefault) {
    const GlSizeLimits limits = queryGlSizeLimits();
    const int tooWide = limits.maxTextureSize + 1;
    GameHarness h(tooWide, 900);
    EXPECT_NE(h.startupLog.find("WARNING: [window] width = " + std::to_string(tooWide) +
                                " cannot be used! Using 1600 instead.\n"),
              std::string::npos)
        << h.startupLog;
    EXPECT_EQ(h.startupLog.find("[window] height"), std::string::npos) << "900 is the default";
    EXPECT_EQ(h.startupLog.find("Framebuffer not complete"), std::string::npos);
    EXPECT_EQ(h.game->settings.width, 1600);
    EXPECT_EQ(h.game->settings.height, 900);
    EXPECT_EQ(h.game->input.options.width, 1600);
    EXPECT_EQ(h.level->bloom.targetWidth, 1600);
    EXPECT_EQ(h.level->bloom.targetHeight, 900);
    EXPECT_FLOAT_EQ(h.game->camera->aspect, 1600.0f / 900.0f);
    EXPECT_TRUE(targetsComplete(h.level->bloom));
}

// A context may promise a size and then fail to make targets of it (a small GPU out of memory):
// stood in here by limits above the real ones.
TEST_F(WindowSize, TargetsThatCannotBeDrawnIntoFallBackToTheDefaultSize) {
    const GlSizeLimits real = queryGlSizeLimits();
    const int tooBig = real.maxTextureSize + 1;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    HeadlessGame game(tooBig, tooBig);
    game.game->glSizeLimits = [tooBig] { return GlSizeLimits{tooBig, tooBig, tooBig, tooBig}; };
    CaptureStdout capture;
    game.setUpLevel();
    const std::string log = capture.text();
    EXPECT_NE(log.find("Framebuffer not complete!\n"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING: [window] width = " + std::to_string(tooBig) +
                       " cannot be used! Using 1600 instead.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("WARNING: [window] height = " + std::to_string(tooBig) +
                       " cannot be used! Using 900 instead.\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(game.level->bloom.targetWidth, 1600);
    EXPECT_EQ(game.level->bloom.targetHeight, 900);
    EXPECT_FLOAT_EQ(game.game->camera->aspect, 1600.0f / 900.0f);
    EXPECT_TRUE(targetsComplete(game.level->bloom));
    while (glGetError() != GL_NO_ERROR) {
        // the failed allocations' errors belong to this test, not the next
    }
}

} // namespace
