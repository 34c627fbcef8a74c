// The first-minute hints, the frame-rate cap and the drawing size: the hint line's timing holds
// at every frame rate, the cap waits out exactly a frame's share, and the picture's size follows
// the window within its limits.
#include "HeldKeys.h"
#include "app/FrameCap.h"
#include "app/FramebufferFit.h"
#include "app/input/InputState.h"
#include "app/input/KeyBindings.h"
#include "app/options/Settings.h"
#include "app/rules/FirstHints.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace {

const int kFrameRates[] = {20, 30, 60, 144, 500, 2000};

TEST(FirstHintsTest, FadeAfterTheirTimeAtEveryFrameRate) {
    for (int fps : kFrameRates) {
        SCOPED_TRACE(fps);
        FirstHints hints;
        HeldKeys keys;
        const float dt = 1.0f / fps;
        const int shownFrames = static_cast<int>((kHintSeconds - 0.1f) * fps);
        for (int i = 0; i < shownFrames; ++i) {
            hints.update(keys, dt);
        }
        EXPECT_EQ(hints.opacity(true), 1.0f);
        EXPECT_EQ(hints.opacity(false), 0.0f); // the option turns them off
        const int fadeFrames = static_cast<int>((0.2f + kHintFadeSeconds) * fps);
        float last = 1.0f;
        for (int i = 0; i < fadeFrames; ++i) {
            hints.update(keys, dt);
            EXPECT_LE(hints.opacity(true), last);
            last = hints.opacity(true);
        }
        EXPECT_EQ(hints.opacity(true), 0.0f);
    }
}

TEST(FirstHintsTest, FadeOnceThePlayerHasWalkedAndJumped) {
    for (int fps : kFrameRates) {
        SCOPED_TRACE(fps);
        FirstHints hints;
        HeldKeys keys;
        const float dt = 1.0f / fps;
        keys.press(GLFW_KEY_W);
        hints.update(keys, dt);
        keys.releaseAll();
        for (int i = 0; i < fps * 3; ++i) {
            hints.update(keys, dt);
        }
        EXPECT_EQ(hints.opacity(true), 1.0f); // walking alone keeps them
        keys.press(GLFW_KEY_SPACE);
        hints.update(keys, dt);
        keys.releaseAll();
        for (int i = 0; i < static_cast<int>((kHintFadeSeconds + 0.1f) * fps); ++i) {
            hints.update(keys, dt);
        }
        EXPECT_EQ(hints.opacity(true), 0.0f);
    }
}

TEST(FirstHintsTest, NameTheKeysInForce) {
    KeyBindings keys;
    EXPECT_NE(hintText(keys).find("W A S D"), std::string::npos) << hintText(keys);
    EXPECT_NE(hintText(keys).find("Space or A: jump"), std::string::npos);
    EXPECT_NE(hintText(keys).find("2 or Start: menu"), std::string::npos);
    keys.bind(KeyAction::Jump, GLFW_KEY_J);
    keys.bind(KeyAction::Pause, GLFW_KEY_P);
    EXPECT_NE(hintText(keys).find("J or A: jump"), std::string::npos);
    EXPECT_NE(hintText(keys).find("P or Start: menu"), std::string::npos);
}

TEST(FirstHintsTest, NameTheGoalTheHazardsKeyAndTheQuitKeyInForce) {
    KeyBindings keys;
    const std::string hint = hintText(keys);
    EXPECT_EQ(hint.find("Find your mother at the top of the mine: follow the glowing studs."), 0u)
        << hint;
    EXPECT_NE(hint.find("1 or Y: show hidden hazards"), std::string::npos) << hint;
    EXPECT_NE(hint.find("Escape: quit"), std::string::npos) << hint;
    EXPECT_NE(hint.find('\n'), std::string::npos); // the goal on a line of its own
    keys.bind(KeyAction::ShowHazards, GLFW_KEY_H);
    EXPECT_NE(hintText(keys).find("H or Y: show hidden hazards"), std::string::npos);
    const std::string pausing = hintText(keys, true);
    EXPECT_NE(pausing.find("Escape: menu (Quit is in it)"), std::string::npos) << pausing;
    EXPECT_EQ(pausing.find("Escape: quit"), std::string::npos);
}

TEST(FrameCapTest, FramesStartNoMoreOftenThanTheCapAllows) {
    EXPECT_EQ(frameCapWait(10.0, 10.001, 0), 0.0); // no cap
    for (int cap : {30, 60, 144, 240}) {
        SCOPED_TRACE(cap);
        const double share = 1.0 / cap;
        EXPECT_NEAR(frameCapWait(10.0, 10.0, cap), share, 1e-12);
        EXPECT_NEAR(frameCapWait(10.0, 10.0 + share / 4, cap), share * 3 / 4, 1e-12);
        EXPECT_EQ(frameCapWait(10.0, 10.0 + share * 2, cap), 0.0); // a slow frame waits nothing
    }
    // Simulated frames of any speed below the cap run at the cap.
    for (int fps : kFrameRates) {
        SCOPED_TRACE(fps);
        double now = 0.0;
        const int frames = 120;
        for (int i = 0; i < frames; ++i) {
            const double start = now;
            now += 1.0 / fps;
            now += frameCapWait(start, now, 60);
        }
        EXPECT_NEAR(now, frames / static_cast<double>(std::min(fps, 60)), 1e-9);
    }
}

TEST(DrawingSizeTest, FollowsTheWindowWithinItsLimits) {
    struct Case {
        int framebufferWidth, framebufferHeight;
        int width, height; // drawn at
    };
    const Case cases[] = {
        {-1, -1, 1600, 900},      // no window yet: the settings' size
        {1920, 1080, 1920, 1080}, // full screen on a 1080p monitor
        {1024, 768, 1024, 768},   // resized by the player
        {0, 0, 640, 360},         // minimised: the last size stays
        {20000, 600, 8192, 600},  // beyond what a GL 3.3 texture holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.framebufferWidth);
        Settings settings;
        InputState input(settings);
        input.framebufferWidth = c.framebufferWidth;
        input.framebufferHeight = c.framebufferHeight;
        const std::pair<int, int> size = drawingSize(input, {640, 360});
        EXPECT_EQ(size, std::make_pair(c.width, c.height));
    }
}

} // namespace
