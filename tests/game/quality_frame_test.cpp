// The quality presets as the player sees them, on the real level at the README's views: design
// draws today's frame to the pixel, every cheaper preset stays within a bounded difference of it,
// keeps its lamp-lit places as bright and its lights glowing, a preset chosen in the menu while
// playing draws exactly the frame of a game started with it, and a shadow the cheaper presets
// redraw less often catches up with its caster.
#include "HiddenGlContext.h"
#include "ReadmeViews.h"
#include "app/menu/GameMenu.h"
#include "app/options/Settings.h"
#include "physics/GameStatus.h"
#include "physics/Physx.h"
#include "physics/player/CapsuleController.h"
#include "render/QualityPreset.h"
#include "support/FramePixels.h"
#include "support/GameHarness.h"
#include "support/GlContext.h"
#include "support/NoHost.h"
#include "support/TestUtil.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glad/gl.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// Large enough for a quarter-scale scene to keep its shapes; the tests' shared window is smaller.
constexpr int kWidth = 640;
constexpr int kHeight = 360;
// Frames for the paused camera's arm to finish easing towards its place.
constexpr int kSettleFrames = 120;

float luminance(const Pixels& p, int x, int y) {
    const unsigned char* c = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
    return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
}

// The blurred glow the composite last added: the ping-pong texture the last blur pass wrote.
Pixels readGlow(const BloomTargets& bloom) {
    Pixels image{
        bloom.blurWidth, bloom.blurHeight,
        std::vector<unsigned char>(size_t(bloom.blurWidth) * size_t(bloom.blurHeight) * 3)};
    glBindTexture(GL_TEXTURE_2D, bloom.pingpongTextures[bloom.blurPasses % 2 == 0 ? 0 : 1]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    return image;
}

// What a preset's frame is measured by against the design's at the same view.
struct Look {
    double meanAbsDiff = 0.0; // per channel, 0..255, over the whole window
    double litRatio = 0.0;    // mean brightness of the design's brightest tenth, preset / design
    double haloRatio = 0.0;   // mean glow round the design's brightest glow, preset / design
    double designHalo = 0.0;  // that glow in the design's frame, 0..255
};

double meanAbsDiff(const Pixels& a, const Pixels& b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i) {
        sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    }
    return sum / double(a.rgb.size());
}

// Mean glow within `radius` window pixels of (cx, cy), the glow read at each window pixel's place.
double glowAround(const Pixels& glow, int cx, int cy, int radius) {
    double sum = 0.0;
    int count = 0;
    for (int y = std::max(0, cy - radius); y <= std::min(kHeight - 1, cy + radius); ++y) {
        for (int x = std::max(0, cx - radius); x <= std::min(kWidth - 1, cx + radius); ++x) {
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) {
                continue;
            }
            sum += luminance(glow, x * glow.width / kWidth, y * glow.height / kHeight);
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

Look compare(const Pixels& design, const Pixels& designGlow, const Pixels& frame,
             const Pixels& glow) {
    Look look;
    look.meanAbsDiff = meanAbsDiff(design, frame);
    // The lamp-lit places: the design frame's brightest tenth of pixels.
    std::vector<float> levels;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            levels.push_back(luminance(design, x, y));
        }
    }
    std::vector<float> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() * 9 / 10, sorted.end());
    const float threshold = sorted[sorted.size() * 9 / 10];
    double lit = 0.0, litDesign = 0.0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (luminance(design, x, y) >= threshold) {
                litDesign += luminance(design, x, y);
                lit += luminance(frame, x, y);
            }
        }
    }
    look.litRatio = lit / std::max(litDesign, 1.0);
    // The halo: round the design's brightest glow, a tenth of the window's height across.
    int peakX = 0, peakY = 0;
    float peak = -1.0f;
    for (int y = 0; y < designGlow.height; ++y) {
        for (int x = 0; x < designGlow.width; ++x) {
            if (luminance(designGlow, x, y) > peak) {
                peak = luminance(designGlow, x, y);
                peakX = x * kWidth / designGlow.width;
                peakY = y * kHeight / designGlow.height;
            }
        }
    }
    const int radius = kHeight / 20;
    look.designHalo = glowAround(designGlow, peakX, peakY, radius);
    look.haloRatio = glowAround(glow, peakX, peakY, radius) / std::max(look.designHalo, 1e-3);
    return look;
}

// How far each cheaper preset may stray from the design's frame at 640x360 on the README's views:
// the measured extremes with a margin (the figures are in the README's quality section).
struct Bounds {
    Quality quality;
    double maxMeanAbsDiff;
    double minLitRatio, maxLitRatio;
    double minHaloRatio, maxHaloRatio;
};
const Bounds kBounds[] = {
    {Quality::High, 4.0, 0.97, 1.03, 0.85, 1.2},
    {Quality::Medium, 7.0, 0.93, 1.04, 0.7, 1.2},
    {Quality::Low, 11.0, 0.88, 1.03, 0.5, 1.1},
};

// A hidden window of the test's size with a context of its own, current while it lives; the
// shared window's context is current again afterwards.
class OwnWindow {
public:
    OwnWindow() : window_(openHiddenGlContext(kWidth, kHeight, "oskra-quality")) {}
    ~OwnWindow() {
        if (window_ != nullptr) {
            glfwDestroyWindow(window_);
        }
        glfwMakeContextCurrent(sharedGlWindow());
    }
    bool open() const { return window_ != nullptr; }

private:
    GLFWwindow* window_;
};

class QualityFrame : public GlTest {};

TEST_F(QualityFrame, EachPresetStaysWithinItsBoundsOfTheDesignAtTheReadmeViews) {
    OwnWindow window;
    ASSERT_TRUE(window.open());
    std::map<std::string, std::map<Quality, Look>> looks;
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        HeadlessGame game(kWidth, kHeight);
        CaptureStdout quiet;
        game.setUpLevel();
        const bool reached = visitReadmeViews(
            game, loadRoutes(sourcePath("tests/data/route.txt")), [&](const std::string& view) {
                // Paused, and the camera's arm given time to come to rest: only the quality
                // changes between the frames (checked by drawing the design's frame again last).
                game.tap(GLFW_KEY_2);
                game.frames(kSettleFrames);
                game.game->settings.quality = Quality::Design;
                game.frame(true);
                const Pixels design = readWindowPixels(kWidth, kHeight);
                const Pixels designGlow = readGlow(game.level->bloom);
                for (const Bounds& b : kBounds) {
                    game.game->settings.quality = b.quality;
                    game.frame(true);
                    EXPECT_EQ(game.level->bloom.targetWidth,
                              sceneSize({kWidth, kHeight}, qualityPreset(b.quality)).first);
                    looks[view][b.quality] =
                        compare(design, designGlow, readWindowPixels(kWidth, kHeight),
                                readGlow(game.level->bloom));
                }
                game.game->settings.quality = Quality::Design;
                game.frame(true);
                EXPECT_EQ(readWindowPixels(kWidth, kHeight).rgb, design.rgb) << view;
                game.tap(GLFW_KEY_2);
            });
        ASSERT_TRUE(reached) << quiet.text();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(quiet.text().find("Framebuffer not complete"), std::string::npos);
    }
    ASSERT_EQ(looks.size(), 5u);
    for (const auto& [view, byQuality] : looks) {
        for (const Bounds& b : kBounds) {
            const Look& look = byQuality.at(b.quality);
            SCOPED_TRACE(view + " " + qualityName(b.quality));
            std::printf("%-7s %-6s meanAbsDiff %.2f lit %.3f halo %.3f (design halo %.1f)\n",
                        view.c_str(), qualityName(b.quality), look.meanAbsDiff, look.litRatio,
                        look.haloRatio, look.designHalo);
            EXPECT_GT(look.meanAbsDiff, 0.0); // it is another frame
            EXPECT_LE(look.meanAbsDiff, b.maxMeanAbsDiff);
            EXPECT_GE(look.litRatio, b.minLitRatio);
            EXPECT_LE(look.litRatio, b.maxLitRatio);
            // Where a light glows in the design's frame, it glows about as much and as far.
            if (look.designHalo >= 8.0) {
                EXPECT_GE(look.haloRatio, b.minHaloRatio);
                EXPECT_LE(look.haloRatio, b.maxHaloRatio);
            }
        }
    }
    // The room's lantern, the ramp's lamp and the plateau's studs do glow: the halo check cannot
    // pass for want of a light to look at.
    for (const char* view : {"room", "ramp", "mother"}) {
        EXPECT_GE(looks[view][Quality::Low].designHalo, 8.0) << view;
    }
}

// The cub settled at the spawn, the hazard markers shown and the game paused, then one frame.
Pixels pausedSpawnFrame(HeadlessGame& game) {
    game.frames(30);
    game.tap(GLFW_KEY_1);
    game.tap(GLFW_KEY_2);
    game.frame(true);
    return readWindowPixels(kSharedWindowWidth, kSharedWindowHeight);
}

TEST_F(QualityFrame, APresetChosenInTheMenuDrawsTheFrameOfAGameStartedWithIt) {
    const Pixels reference = pausedSpawnReference();
    ASSERT_EQ(reference.width, kSharedWindowWidth);
    GameHarness switched(kSharedWindowWidth, kSharedWindowHeight);
    EXPECT_EQ(pausedSpawnFrame(switched).rgb, reference.rgb); // design: today's frame
    NoHost host;
    GameMenu menu(switched.game->input, host);
    switched.game->input.menu = &menu;
    menu.update();
    auto row = [&menu](const char* label) {
        const std::vector<MenuItem> items = menu.items();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].label == label) {
                return int(i);
            }
        }
        return -1;
    };
    menu.choose(row("Options"));
    menu.choose(row("Graphics"));
    ASSERT_EQ(menu.page(), MenuPage::GraphicsOptions);

    for (Quality quality : {Quality::High, Quality::Medium, Quality::Low}) {
        SCOPED_TRACE(qualityName(quality));
        menu.turn(row("Quality"), -1); // left: a cheaper picture
        ASSERT_EQ(switched.game->settings.quality, quality);
        switched.frame(true);
        const Pixels chosen = readWindowPixels(kSharedWindowWidth, kSharedWindowHeight);

        setenv("SDL_AUDIODRIVER", "dummy", 1);
        HeadlessGame started(kSharedWindowWidth, kSharedWindowHeight);
        started.game->settings.quality = quality; // as the settings file gives it
        CaptureStdout quiet;
        started.setUpLevel();
        EXPECT_EQ(started.level->shadowMap.mapWidth, qualityPreset(quality).shadowMapSize);
        const Pixels expected = pausedSpawnFrame(started);
        EXPECT_EQ(chosen.rgb, expected.rgb);
        EXPECT_NE(chosen.rgb, reference.rgb);
    }
    // And round to Full: today's frame again.
    menu.turn(row("Quality"), -1);
    ASSERT_EQ(switched.game->settings.quality, Quality::Design);
    switched.frame(true);
    EXPECT_EQ(readWindowPixels(kSharedWindowWidth, kSharedWindowHeight).rgb, reference.rgb);
    switched.game->input.menu = nullptr;
}

TEST_F(QualityFrame, AMovedShadowCatchesUpWithinTheCheaperPresetsRefreshInterval) {
    for (Quality quality : {Quality::Medium, Quality::Low}) {
        SCOPED_TRACE(qualityName(quality));
        const int interval = qualityPreset(quality).shadowInterval;
        ASSERT_GE(interval, 2); // else there is nothing to catch up
        GameHarness h(kSharedWindowWidth, kSharedWindowHeight);
        h.game->settings.quality = quality;
        h.frames(30);
        h.frame(true); // the cube holds the cub at the spawn
        // Moved aside between drawn frames, then paused with the camera come to rest.
        CapsuleController& cub = *h.game->physx->playerController;
        cub.setPosition(cub.getPosition() + glm::dvec3(1.5, 0.0, 1.0));
        h.frames(30);
        h.tap(GLFW_KEY_2);
        h.frames(kSettleFrames);
        std::vector<Pixels> drawn;
        for (int i = 0; i < interval; ++i) {
            h.frame(true);
            drawn.push_back(readWindowPixels(kSharedWindowWidth, kSharedWindowHeight));
        }
        // The same view from a cube just made: another quality's frame and back.
        h.game->settings.quality = Quality::Design;
        h.frame(true);
        h.game->settings.quality = quality;
        h.frame(true);
        const Pixels fresh = readWindowPixels(kSharedWindowWidth, kSharedWindowHeight);
        for (int i = 0; i + 1 < interval; ++i) {
            EXPECT_NE(drawn[i].rgb, fresh.rgb) << "drawn frame " << i + 1 << " (the old shadow)";
        }
        EXPECT_EQ(drawn.back().rgb, fresh.rgb) << "the shadow caught up by frame " << interval;
    }
}

TEST_F(QualityFrame, AResizedWindowAtACheaperPresetDrawsTheFrameOfAGameStartedAtThatSize) {
    // A drawable of its own size (4:3 inside the 16:9 window): scene, glow and composite follow it.
    constexpr int kResizedWidth = 240;
    constexpr int kResizedHeight = 180;
    const QualityPreset& low = qualityPreset(Quality::Low);
    Pixels resized;
    {
        GameHarness h(kSharedWindowWidth, kSharedWindowHeight);
        h.game->settings.quality = Quality::Low;
        pausedSpawnFrame(h);
        h.game->input.framebufferWidth = kResizedWidth;
        h.game->input.framebufferHeight = kResizedHeight;
        CaptureStdout capture;
        h.frame(true);
        EXPECT_EQ(capture.text(), ""); // no incomplete framebuffer
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const BloomTargets& bloom = h.level->bloom;
        const std::pair<int, int> scene = sceneSize({kResizedWidth, kResizedHeight}, low);
        EXPECT_EQ(std::make_pair(bloom.targetWidth, bloom.targetHeight), scene);
        EXPECT_EQ(std::make_pair(bloom.blurWidth, bloom.blurHeight), bloomSize(scene, low));
        EXPECT_EQ(std::make_pair(bloom.outputWidth, bloom.outputHeight),
                  std::make_pair(kResizedWidth, kResizedHeight));
        resized = readWindowPixels(kResizedWidth, kResizedHeight);

        // A minimised window (0 x 0) keeps every size.
        h.game->input.framebufferWidth = 0;
        h.game->input.framebufferHeight = 0;
        h.frame(true);
        EXPECT_EQ(bloom.targetWidth, scene.first);
        EXPECT_EQ(bloom.outputWidth, kResizedWidth);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    HeadlessGame started(kResizedWidth, kResizedHeight);
    started.game->settings.quality = Quality::Low;
    {
        CaptureStdout quiet;
        started.setUpLevel();
    }
    pausedSpawnFrame(started);
    EXPECT_EQ(readWindowPixels(kResizedWidth, kResizedHeight).rgb, resized.rgb);
    // The scaled-up scene reaches the window's top row and right-hand column.
    const std::pair<size_t, size_t> edges = edgeColours(resized);
    EXPECT_GT(edges.first, 5u);
    EXPECT_GT(edges.second, 5u);
}

} // namespace
