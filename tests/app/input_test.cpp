/*
 * Tests the game's key, cursor, scroll and mouse-button handlers by calling them directly on one
 * input state that the fixture wires to a player, a camera and a game status. Every key event
 * first updates a held-key set, so the handler sees what GLFW would report as held. A recording
 * window counts monitor changes and close requests. The cases cover held toggles, press-only
 * bindings, what a won or lost game allows, the volume's bounds, and the cursor rules around
 * pointer jumps and pauses.
 */
#include "HeldKeys.h"
#include "RecordingWindow.h"
#include "app/input/InputHandling.h"
#include "app/input/InputState.h"
#include "physics/GameStatus.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"

#include <GLFW/glfw3.h>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

class InputTest : public ::testing::Test {
protected:
    // The camera is built from the player, so player must stay declared before camera, because
    // members are initialised in declaration order.
    InputTest() : camera(player) {
        input.camera = &camera;
        input.player = &player;
        input.status = &status;
    }

    // A key event the way GLFW delivers it: the key is down for press and repeat, up on release.
    void event(int key, int action) {
        // The held set changes before the handler runs, so a press is already held and a release
        // is already gone when the handler looks.
        if (action == GLFW_RELEASE) {
            keys.release(key);
        } else {
            keys.press(key);
        }
        handleKey(input, key, action, keys, window);
    }
    void tap(int key) {
        event(key, GLFW_PRESS);
        event(key, GLFW_RELEASE);
    }

    Player player;
    Camera camera;
    GameStatus status;
    Settings settings;
    // InputState is built from settings, so settings must stay declared above it.
    InputState input{settings};
    HeldKeys keys;
    RecordingWindow window;
};

// Each toggle flips on its key's press and repeats, and on any other key's press or release while
// it is held. Its own release leaves it alone: F6 goes true, false, true, then Q's press and
// release take it to false and back to true.
TEST_F(InputTest, HeldTogglesFlipOnPressRepeatsAndOtherKeysButNotOnRelease) {
    struct Toggle {
        int key;
        bool* flag;
    };
    const Toggle toggles[] = {
        {GLFW_KEY_F6, &input.showNormalCube}, {GLFW_KEY_F7, &settings.vsync},
        {GLFW_KEY_F8, &input.cullingOff},     {GLFW_KEY_F9, &input.showAll},
        {GLFW_KEY_F10, &input.wireframe},     {GLFW_KEY_F11, &input.freeCamera},
        {GLFW_KEY_M, &settings.muted},
    };
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.key);
        *t.flag = false;
        event(t.key, GLFW_PRESS);
        EXPECT_TRUE(*t.flag);
        event(t.key, GLFW_REPEAT);
        EXPECT_FALSE(*t.flag);
        event(t.key, GLFW_REPEAT);
        EXPECT_TRUE(*t.flag);
        // Another key's event while this one is held flips it again.
        event(GLFW_KEY_Q, GLFW_PRESS);
        EXPECT_FALSE(*t.flag);
        event(GLFW_KEY_Q, GLFW_RELEASE);
        EXPECT_TRUE(*t.flag);
        event(t.key, GLFW_RELEASE);
        EXPECT_TRUE(*t.flag);
        // Clears the held set so one toggle's key is not still held when the next toggle runs.
        keys.releaseAll();
    }
}

TEST_F(InputTest, PressBindingsIgnoreRepeatsAndOtherKeys) {
    event(GLFW_KEY_F1, GLFW_PRESS);
    event(GLFW_KEY_F1, GLFW_REPEAT);
    event(GLFW_KEY_Q, GLFW_PRESS);
    event(GLFW_KEY_F1, GLFW_RELEASE);
    // The repeat, the other key and the release add no monitor change, so only the first press
    // counts.
    ASSERT_EQ(window.monitorCalls.size(), 1u);
    EXPECT_TRUE(settings.fullscreen);
    tap(GLFW_KEY_F1);
    ASSERT_EQ(window.monitorCalls.size(), 2u);
    EXPECT_FALSE(window.monitorCalls[1].fullscreen);
    // The second tap leaves full screen and restores a 1600 by 900 window.
    EXPECT_EQ(window.monitorCalls[1].width, 1600);
    EXPECT_EQ(window.monitorCalls[1].height, 900);

    event(GLFW_KEY_F2, GLFW_REPEAT);
    EXPECT_FALSE(input.restartRequested);
    event(GLFW_KEY_F2, GLFW_PRESS);
    EXPECT_TRUE(input.restartRequested);
}

// While playing, pause and hazards respond and X and Enter do nothing. Once won or lost, it is the
// other way round.
TEST_F(InputTest, OutcomeGatesPauseHazardsQuitAndRestart) {
    struct Case {
        Outcome outcome;
        bool pauseFlips;
        bool hazardsShown;
        bool xCloses;
        bool enterRestarts;
    };
    const Case cases[] = {
        {Outcome::Playing, true, true, false, false},
        {Outcome::Won, false, false, true, true},
        {Outcome::Lost, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        status = GameStatus{};
        status.outcome = c.outcome;
        player.showHazards = false;
        input.restartRequested = false;
        window.closeRequests = 0;

        tap(GLFW_KEY_2);
        EXPECT_EQ(status.frozen, c.pauseFlips);
        tap(GLFW_KEY_1);
        EXPECT_EQ(player.showHazards, c.hazardsShown);
        tap(GLFW_KEY_X);
        EXPECT_EQ(window.closeRequests, c.xCloses ? 1 : 0);
        tap(GLFW_KEY_KP_ENTER);
        EXPECT_EQ(input.restartRequested, c.enterRestarts);
        // Cleared so that main Enter is checked apart from keypad Enter.
        input.restartRequested = false;
        tap(GLFW_KEY_ENTER);
        EXPECT_EQ(input.restartRequested, c.enterRestarts);
    }
}

TEST_F(InputTest, EscapeClosesInEveryState) {
    for (Outcome o : {Outcome::Playing, Outcome::Won, Outcome::Lost}) {
        status.outcome = o;
        status.frozen = o != Outcome::Playing;
        window.closeRequests = 0;
        tap(GLFW_KEY_ESCAPE);
        EXPECT_EQ(window.closeRequests, 1);
    }
}

// Thirty taps alternate the two volume-up keys, but only 18 change the volume. The float sum ends
// a hair above 1, so the exact comparison uses that float value.
TEST_F(InputTest, VolumeStepsInSinglePrecisionAndStopsAtItsBounds) {
    int steps = 0;
    for (int i = 0; i < 30; ++i) {
        const float before = settings.masterVolume;
        tap(i % 2 == 0 ? GLFW_KEY_RIGHT_BRACKET : GLFW_KEY_KP_ADD);
        if (settings.masterVolume != before) {
            ++steps;
        }
    }
    EXPECT_EQ(steps, 18);
    EXPECT_EQ(settings.masterVolume, 1.0000001f);

    for (int i = 0; i < 40; ++i) {
        tap(i % 2 == 0 ? GLFW_KEY_SLASH : GLFW_KEY_KP_SUBTRACT);
    }
    // The bound is tested before the step, so the last step may go just below zero.
    EXPECT_LE(settings.masterVolume, 0.0f);
    // Forty taps down reach zero or below and stop within one step of it.
    EXPECT_GT(settings.masterVolume, -0.05f);
}

// The first cursor event after start, after capturing or freeing the cursor and after a change of
// window mode or focus only tells where the pointer now is; the next one turns the camera.
TEST_F(InputTest, TheFirstCursorEventAfterThePointerJumpsDoesNotTurnTheCamera) {
    std::ostringstream out;
    struct Case {
        const char* name;
        std::function<void()> jump;
    };
    const Case cases[] = {
        {"start", [] {}},
        {"capturing the cursor",
         [&] { handleMouseButton(input, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, out); }},
        {"freeing the cursor",
         [&] { handleMouseButton(input, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, out); }},
        {"full screen", [&] { tap(GLFW_KEY_F1); }},
        {"back to a window", [&] { tap(GLFW_KEY_F1); }},
        {"losing the focus", [&] { handleFocus(input); }},
        {"gaining the focus", [&] { handleFocus(input); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.jump();
        const float yaw = camera.yaw;
        const float pitch = camera.pitch;
        // Only records where the pointer is, so a jump of any size leaves the view alone.
        handleCursor(input, 1500.0, 850.0); // far from where the pointer was last seen
        EXPECT_EQ(camera.yaw, yaw);
        EXPECT_EQ(camera.pitch, pitch);
        handleCursor(input, 1510.0, 840.0);
        // Ten pixels right and ten up turn yaw and pitch by one degree each, which is 0.1 degree
        // per pixel here.
        EXPECT_FLOAT_EQ(camera.yaw, yaw + 1.0f);
        EXPECT_FLOAT_EQ(camera.pitch, pitch + 1.0f); // screen y grows downward
        handleCursor(input, 100.0, 840.0);           // and so on: ordinary motion turns the camera
        // Moving from 1510 to 100 is 1410 pixels left, which subtracts 141 degrees of yaw.
        EXPECT_FLOAT_EQ(camera.yaw, yaw + 1.0f - 141.0f);
    }
    // The two F1 taps are the only monitor changes.
    EXPECT_EQ(window.monitorCalls.size(), 2u);
}

TEST_F(InputTest, CursorEventsWhileFrozenAreDroppedWithoutMovingTheLastPosition) {
    handleCursor(input, 100.0, 100.0);
    status.frozen = true;
    handleCursor(input, 300.0, 100.0);
    EXPECT_EQ(input.lastX, 100.0f);
    const float yaw = camera.yaw;
    status.frozen = false;
    handleCursor(input, 300.0, 100.0);
    // 200 pixels at 0.1 degree per pixel gives 20 degrees, so the dropped event did not move the
    // last position.
    EXPECT_FLOAT_EQ(camera.yaw, yaw + 20.0f); // the whole distance moved meanwhile
}

TEST_F(InputTest, ScrollZoomClampsAtBothEndsAndIsIgnoredWhileFrozen) {
    struct Case {
        float zoom;
        double offset;
        float expected;
    };
    // Zoom drops by the offset and is held between 1 and 45. So 45 minus 50 clamps to 1, 1 minus
    // -3 gives 4, 45 minus -2 clamps to 45, and 30 minus 5.5 gives 24.5.
    const Case cases[] = {{45.0f, 50.0, 1.0f},
                          {1.0f, -3.0, 4.0f},
                          {1.0f, 2.0, 1.0f},
                          {45.0f, -2.0, 45.0f},
                          {30.0f, 5.5, 24.5f}};
    for (const Case& c : cases) {
        camera.zoom = c.zoom;
        handleScroll(input, c.offset);
        EXPECT_FLOAT_EQ(camera.zoom, c.expected) << c.zoom << " " << c.offset;
    }
    status.frozen = true;
    camera.zoom = 30.0f;
    handleScroll(input, 5.0);
    EXPECT_EQ(camera.zoom, 30.0f);
}

// Only a right-button press toggles the cursor and returns true. Each toggle writes the new state
// to the stream.
TEST_F(InputTest, RightButtonPressTogglesTheCursorAndSaysSo) {
    std::ostringstream out;
    EXPECT_FALSE(handleMouseButton(input, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, out));
    EXPECT_FALSE(handleMouseButton(input, GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, out));
    EXPECT_TRUE(handleMouseButton(input, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, out));
    EXPECT_TRUE(input.cursorFree);
    EXPECT_TRUE(handleMouseButton(input, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, out));
    EXPECT_FALSE(input.cursorFree);
    EXPECT_EQ(out.str(), "cursor true\ncursor false\n");
}

} // namespace
