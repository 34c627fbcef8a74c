// The real frame, drawn: every pass on the real level in a small window.
#include "app/options/AccessibilityOptions.h"
#include "physics/GameStatus.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"
#include "support/FramePixels.h"
#include "support/GameHarness.h"
#include "support/GlContext.h"
#include "support/TestUtil.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

namespace {

// The harness's hidden window's size, so the composite lands in all of its default framebuffer.
constexpr int kWidth = kSharedWindowWidth;
constexpr int kHeight = kSharedWindowHeight;

size_t distinctColours(const std::vector<unsigned char>& rgb) {
    std::set<int> colours;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        colours.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }
    return colours.size();
}

// The cub settled at the spawn, the hazard markers shown (more unlit draws in view) and the game
// paused, so nothing moves or turns from one frame to the next.
void settleAndPause(GameHarness& h) {
    h.frames(30);
    h.tap(GLFW_KEY_1);
    h.tap(GLFW_KEY_2);
    ASSERT_TRUE(h.status().frozen);
}

class DrawnFrame : public GlTest {};

TEST_F(DrawnFrame, EveryPassDrawsTheLitLevelWithoutGlErrors) {
    GameHarness h(kWidth, kHeight);
    EXPECT_EQ(h.startupLog.find("Framebuffer not complete"), std::string::npos);
    // Drawing into the test's context still gets the scene state the game window sets.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    h.frames(30); // settle on the floor
    CaptureStdout capture;
    h.frame(true);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<unsigned char> lit = readWindow();
    EXPECT_GT(distinctColours(lit), 500u); // textured, lit and shaded, not a flat clear

    // Everything at once: boards, hazard markers, eaten food, wireframe, the test cube, no
    // culling, and the plain lighting path.
    h.tap(GLFW_KEY_F9);
    h.tap(GLFW_KEY_F10);
    h.tap(GLFW_KEY_F6);
    h.tap(GLFW_KEY_F8);
    h.tap(GLFW_KEY_1);
    h.game->settings.normalMap = false;
    h.frame(true);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint mode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL); // wireframe never outlives the scene passes
    EXPECT_NE(readWindow(), lit);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(DrawnFrame, AStillSceneDrawsTheSameFrameAgain) {
    GameHarness h(kWidth, kHeight);
    settleAndPause(h);
    h.frame(true);
    const std::vector<unsigned char> first = readWindow();
    h.frame(true);
    const std::vector<unsigned char> second = readWindow();
    EXPECT_GT(distinctColours(first), 500u);
    EXPECT_EQ(differingPixels(first, second), 0u);
}

TEST_F(DrawnFrame, ShowingAndHidingTheTestCubeGivesBackTheFrameFromBefore) {
    for (bool normalMap : {false, true}) {
        SCOPED_TRACE(normalMap ? "normal mapping on" : "normal mapping off");
        GameHarness h(kWidth, kHeight);
        h.game->settings.normalMap = normalMap;
        settleAndPause(h);
        h.tap(GLFW_KEY_F8); // no culling: the cube is drawn wherever it stands
        h.frame(true);
        const std::vector<unsigned char> before = readWindow();
        h.tap(GLFW_KEY_F6);
        h.frame(true);
        h.tap(GLFW_KEY_F6);
        h.frame(true);
        EXPECT_EQ(differingPixels(before, readWindow()), 0u);
    }
}

TEST_F(DrawnFrame, AnOutcomeShowsItsBoard) {
    GameHarness h(kWidth, kHeight);
    h.frames(5);
    h.status().outcome = Outcome::Lost;
    h.frame(true); // the reaction turns the camera to the board
    h.frame(true);
    const std::vector<unsigned char> board = readWindow();
    EXPECT_EQ(h.game->camera->position, glm::vec3(-6.0f, -10.0f, -10.0f));
    EXPECT_GT(distinctColours(board), 20u);
    // The board is unlit art in front of a grey clear colour: its middle is not the clear grey.
    const size_t centre = (kHeight / 2 * kWidth + kWidth / 2) * 3;
    const bool grey = board[centre] == board[centre + 1] && board[centre + 1] == board[centre + 2];
    EXPECT_FALSE(grey && board[centre] > 100 && board[centre] < 140);
}

TEST_F(DrawnFrame, APausedGameStillShowsTheCubInItsFrozenPose) {
    GameHarness h(kWidth, kHeight);
    settleAndPause(h);
    h.frame(true);
    const std::vector<unsigned char> paused = readWindow();
    const glm::mat4 atSpawn = h.game->player->modelMatrix;
    // The cub put somewhere out of view: what changes on screen is the cub itself.
    h.game->player->modelMatrix = glm::translate(atSpawn, glm::vec3(0.0f, -50.0f, 0.0f));
    h.frame(true);
    const std::vector<unsigned char> withoutCub = readWindow();
    EXPECT_GT(differingPixels(paused, withoutCub), 200u);
    // Still frozen: back in place, it is drawn in the very same pose again.
    h.game->player->modelMatrix = atSpawn;
    h.frame(true);
    EXPECT_EQ(differingPixels(paused, readWindow()), 0u);
}

TEST_F(DrawnFrame, TheGameOverBoardSaysWhatEndedTheGame) {
    GameHarness h(kWidth, kHeight);
    h.frames(5);
    h.status().outcome = Outcome::Lost;
    h.frame(true);
    std::vector<std::vector<unsigned char>> boards;
    for (LossCause cause :
         {LossCause::None, LossCause::Fell, LossCause::Hazard, LossCause::Cowboy}) {
        h.status().lossCause = cause;
        h.frame(true);
        boards.push_back(readWindow());
    }
    // Each cause puts its own words on the board; without a cause the board is bare.
    for (size_t a = 0; a < boards.size(); ++a) {
        for (size_t b = a + 1; b < boards.size(); ++b) {
            EXPECT_GT(differingPixels(boards[a], boards[b]), 100u) << a << " " << b;
        }
    }
}

TEST_F(DrawnFrame, AHitFlashesTheScreensEdgesRedForAMoment) {
    GameHarness h(kWidth, kHeight);
    settleAndPause(h);
    h.tap(GLFW_KEY_2); // playing again: the hit must register as it does in play
    h.frame(true);
    const std::vector<unsigned char> before = readWindow();
    h.status().life = 40;
    h.frame(true);
    const std::vector<unsigned char> hit = readWindow();
    // A corner turns red; the middle of the view (above the cub) keeps its colours.
    const auto redness = [](const std::vector<unsigned char>& rgb, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kWidth + x) * 3;
        return static_cast<int>(rgb[i]) - static_cast<int>(rgb[i + 1]);
    };
    EXPECT_GT(redness(hit, 2, 2), redness(before, 2, 2) + 60);
    EXPECT_LT(std::abs(redness(hit, kWidth / 2, kHeight * 3 / 4) -
                       redness(before, kWidth / 2, kHeight * 3 / 4)),
              12);
    h.frames(60); // half a second later it is gone
    h.frame(true);
    EXPECT_LT(redness(readWindow(), 2, 2), redness(before, 2, 2) + 12);
}

// Rec. 709 luma of a pixel, 0 ... 255.
double luma(const std::vector<unsigned char>& rgb, size_t i) {
    return 0.2126 * rgb[i] + 0.7152 * rgb[i + 1] + 0.0722 * rgb[i + 2];
}

TEST_F(DrawnFrame, AHitsFlashAndTrailShowInTwoDrawnFramesAtEveryFrameRate) {
    const auto redness = [](const std::vector<unsigned char>& rgb, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kWidth + x) * 3;
        return static_cast<int>(rgb[i]) - static_cast<int>(rgb[i + 1]);
    };
    for (float fps : {1.0f, 2.0f, 20.0f, 60.0f, 240.0f}) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        GameHarness h(kWidth, kHeight);
        settleAndPause(h);
        h.tap(GLFW_KEY_2); // playing again: the hit must register as it does in play
        h.frameTime = 1.0f / fps;
        h.frame(true);
        const std::vector<unsigned char> before = readWindow();
        // The full life bar: the strongly green pixels (rows are read bottom up).
        std::vector<size_t> bar;
        for (size_t i = 0; i + 2 < before.size(); i += 3) {
            if (before[i + 1] > before[i] + 40 && before[i + 1] > before[i + 2] + 40) {
                bar.push_back(i);
            }
        }
        ASSERT_GT(bar.size(), 50u);
        // The bar shrinks from its right-hand end: at 40 life its left 40% stays.
        const auto column = [](size_t i) { return static_cast<int>(i / 3 % kWidth); };
        int left = kWidth, right = 0;
        for (size_t i : bar) {
            left = std::min(left, column(i));
            right = std::max(right, column(i));
        }
        const int length = right - left;
        // Mean luma of the bar's pixels between two shares of its length, and how many of them
        // are clearly red.
        struct Part {
            size_t pixels = 0, red = 0;
            double luma = 0.0;
        };
        const auto part = [&](const std::vector<unsigned char>& frame, int from, int to) {
            Part p;
            for (size_t i : bar) {
                if (column(i) >= left + length * from / 100 &&
                    column(i) < left + length * to / 100) {
                    ++p.pixels;
                    p.luma += luma(frame, i);
                    p.red += frame[i] > 150 && frame[i + 1] < 50 && frame[i + 2] < 50 ? 1 : 0;
                }
            }
            p.luma /= static_cast<double>(std::max<size_t>(p.pixels, 1));
            return p;
        };
        h.status().life = 40;
        for (int drawn = 1; drawn <= 2; ++drawn) {
            SCOPED_TRACE(testing::Message() << "drawn frame " << drawn << " of the hit");
            h.frame(true);
            const std::vector<unsigned char> frame = readWindow();
            EXPECT_GT(redness(frame, 2, 2), redness(before, 2, 2) + 30);
            EXPECT_GT(redness(frame, kWidth - 3, kHeight - 3),
                      redness(before, kWidth - 3, kHeight - 3) + 30);
            // Where the lost life was, the trail in clear red. (The flash alone tints the dark
            // floor there no more than a dull red.)
            const Part trail = part(frame, 45, 95);
            ASSERT_GT(trail.pixels, 0u);
            EXPECT_GT(trail.red, trail.pixels * 9 / 10);
        }
        if (fps < 20.0f) {
            continue; // at these rates the trail has gone by the time the flash has
        }
        // Once the flash has faded the trail still shows, much darker than the bar, so the two
        // read apart without telling red from green.
        while (h.level->run.lifeFeedback.flash > 0.0f) {
            h.frame();
        }
        h.frame(true);
        ASSERT_GT(h.level->run.lifeFeedback.trail, 0.65f);
        const std::vector<unsigned char> faded = readWindow();
        const Part kept = part(faded, 0, 35);
        const Part trail = part(faded, 45, 60);
        ASSERT_GT(kept.pixels, 0u);
        ASSERT_GT(trail.pixels, 0u);
        EXPECT_GT(trail.red, trail.pixels * 9 / 10);
        EXPECT_GT(kept.luma, trail.luma + 40.0);
    }
}

TEST_F(DrawnFrame, TheHitFlashFollowsThePlayersChoiceAndTheLifeBarShowsAHitWithoutIt) {
    const auto redness = [](const std::vector<unsigned char>& rgb, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kWidth + x) * 3;
        return static_cast<int>(rgb[i]) - static_cast<int>(rgb[i + 1]);
    };
    // Clearly red pixels: the life bar's trail (the flash only tints the dark mine a dull red).
    const auto clearRed = [](const std::vector<unsigned char>& rgb) {
        size_t count = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
            count += rgb[i] > 150 && rgb[i + 1] < 50 && rgb[i + 2] < 50 ? 1 : 0;
        }
        return count;
    };
    std::map<FlashLevel, int> flashed; // how much redder the corner turned
    for (FlashLevel level : {FlashLevel::Full, FlashLevel::Soft, FlashLevel::Off}) {
        SCOPED_TRACE(flashName(level));
        GameHarness h(kWidth, kHeight);
        h.game->input.options.access.flash = level;
        settleAndPause(h);
        h.tap(GLFW_KEY_2);
        h.frame(true);
        const std::vector<unsigned char> before = readWindow();
        h.status().life = 40;
        h.frame(true);
        const std::vector<unsigned char> hit = readWindow();
        flashed[level] = redness(hit, 2, 2) - redness(before, 2, 2);
        // Whatever the flash, the bar shows the life just lost.
        EXPECT_GT(clearRed(hit), clearRed(before) + 50);
    }
    EXPECT_GT(flashed[FlashLevel::Full], 60);
    EXPECT_NEAR(flashed[FlashLevel::Soft], flashed[FlashLevel::Full] / 3.0, 12.0);
    EXPECT_LE(std::abs(flashed[FlashLevel::Off]), 2);
}

} // namespace
