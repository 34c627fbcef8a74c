// The gamepad read through the same handlers as the keys: stick dead zones, buttons with the press
// and held rules of the keys they stand for, the look rate at any frame rate, what an outcome
// allows, and a pad that is plugged in or pulled out while the game runs.
#include "HeldKeys.h"
#include "RecordingWindow.h"
#include "app/input/InputHandling.h"
#include "app/input/InputState.h"
#include "app/input/PadInput.h"
#include "app/input/PadPoller.h"
#include "physics/GameStatus.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"
#include "support/FakePad.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

class PadTest : public ::testing::Test {
protected:
    PadTest() : camera(player) {
        input.camera = &camera;
        input.player = &player;
        input.status = &status;
    }

    void frames(int count = 1, float deltaTime = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i) {
            handlePad(input, pad, keyboard, window, deltaTime);
        }
    }
    void button(int b, bool down) { pad.state.buttons[b] = down; }
    void leftStick(float x, float y) {
        pad.state.axes[GLFW_GAMEPAD_AXIS_LEFT_X] = x;
        pad.state.axes[GLFW_GAMEPAD_AXIS_LEFT_Y] = y;
    }
    void rightStick(float x, float y) {
        pad.state.axes[GLFW_GAMEPAD_AXIS_RIGHT_X] = x;
        pad.state.axes[GLFW_GAMEPAD_AXIS_RIGHT_Y] = y;
    }
    void press(int b) {
        button(b, true);
        frames();
    }
    void release(int b) {
        button(b, false);
        frames();
    }
    // A keyboard key event while the pad holds what it holds, as the window's key callback sees it.
    void keyboardEvent(int key, int action) {
        if (action == GLFW_RELEASE) {
            keyboard.release(key);
        } else {
            keyboard.press(key);
        }
        handleKey(input, key, action, KeysAndPad(keyboard, input.pad), window);
    }
    std::set<int> walkKeysHeld() const {
        std::set<int> held;
        for (int key : {GLFW_KEY_W, GLFW_KEY_A, GLFW_KEY_S, GLFW_KEY_D}) {
            if (input.pad.holds(key)) {
                held.insert(key);
            }
        }
        return held;
    }

    Player player;
    Camera camera;
    GameStatus status;
    Settings settings;
    InputState input{settings};
    HeldKeys keyboard;
    FakePad pad;
    RecordingWindow window;
};

constexpr int W = GLFW_KEY_W, A = GLFW_KEY_A, S = GLFW_KEY_S, D = GLFW_KEY_D;

TEST_F(PadTest, LeftStickPastTheDeadZoneHoldsTheWalkKeysOfItsDirection) {
    struct Case {
        float x, y; // stick y grows downwards: pushing forward is negative
        std::set<int> keys;
    };
    const Case cases[] = {
        {0.0f, 0.0f, {}},        {0.29f, 0.0f, {}},     {0.0f, -0.29f, {}},
        {0.2f, -0.2f, {}}, // 0.28 along the diagonal
        {0.0f, -0.31f, {W}},     {0.0f, 1.0f, {S}},     {-1.0f, 0.0f, {A}},
        {0.5f, 0.0f, {D}},       {0.7f, -0.7f, {W, D}}, {-0.7f, 0.7f, {A, S}},
        {0.3f, -0.95f, {W}},     // 17.5 degrees off forward: a crooked push still walks straight
        {-0.45f, -0.9f, {W, A}}, // 26.6 degrees off forward: a diagonal
        {0.93f, 0.36f, {D}},     // 21.2 degrees off the side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        leftStick(c.x, c.y);
        frames();
        EXPECT_EQ(walkKeysHeld(), c.keys);
        EXPECT_EQ(stickKeys(c.x, c.y), c.keys);
    }
    leftStick(0.0f, 0.0f);
    frames();
    EXPECT_TRUE(walkKeysHeld().empty());
}

TEST_F(PadTest, StickWalksTheCubExactlyAsItsKeysDoSoASideKeyStillWins) {
    camera.yaw = 37.0f;
    camera.pitch = -20.0f;
    camera.updateVectors();
    struct Case {
        float x, y;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {0.0f, -1.0f, {W}},    {0.0f, 1.0f, {S}},      {-1.0f, 0.0f, {A}},    {1.0f, 0.0f, {D}},
        {0.7f, -0.7f, {W, D}}, {-0.7f, -0.7f, {W, A}}, {-0.7f, 0.7f, {S, A}}, {0.1f, 0.1f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        HeldKeys keys;
        for (int key : c.keys) {
            keys.press(key);
        }
        player.processInput(keys, 1.0f / 60.0f);
        const glm::vec3 byKeys = player.displacement;

        leftStick(c.x, c.y);
        frames();
        player.processInput(KeysAndPad(HeldKeys(), input.pad), 1.0f / 60.0f);
        EXPECT_EQ(player.displacement, byKeys);
    }
    // The diagonal forward-right moves along the right axis only.
    leftStick(0.7f, -0.7f);
    frames();
    player.processInput(KeysAndPad(HeldKeys(), input.pad), 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(player.displacement.x, player.frameStep * player.rightAxis.x);
    EXPECT_FLOAT_EQ(player.displacement.z, player.frameStep * player.rightAxis.z);
}

TEST_F(PadTest, BoundKeysComeAsEventsThatSeeTheHeldKeysAlreadyChanged) {
    PadInput padInput;
    std::vector<std::pair<int, int>> events;
    const auto record = [&](int key, int action) {
        EXPECT_EQ(padInput.holds(key), action == GLFW_PRESS) << key;
        events.emplace_back(key, action);
    };
    PadState state;
    state.axes[GLFW_GAMEPAD_AXIS_LEFT_Y] = -1.0f;
    state.buttons[GLFW_GAMEPAD_BUTTON_A] = true; // walking and jumping are only polled
    state.buttons[GLFW_GAMEPAD_BUTTON_Y] = true;
    state.buttons[GLFW_GAMEPAD_BUTTON_START] = true;
    padInput.update(&state, Outcome::Playing, record);
    padInput.update(&state, Outcome::Playing, record); // nothing changed: no events
    state.buttons[GLFW_GAMEPAD_BUTTON_START] = false;
    state.buttons[GLFW_GAMEPAD_BUTTON_BACK] = true;
    state.axes[GLFW_GAMEPAD_AXIS_LEFT_Y] = 0.0f;
    padInput.update(&state, Outcome::Playing, record);
    const std::vector<std::pair<int, int>> expected = {{GLFW_KEY_1, GLFW_PRESS},
                                                       {GLFW_KEY_2, GLFW_PRESS},
                                                       {GLFW_KEY_2, GLFW_RELEASE},
                                                       {GLFW_KEY_F2, GLFW_PRESS}};
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(padInput.holds(GLFW_KEY_SPACE));
    EXPECT_FALSE(padInput.holds(W));
}

TEST_F(PadTest, StartPausesOncePerPressAndActsHeldLikeKeyTwo) {
    press(GLFW_GAMEPAD_BUTTON_START);
    EXPECT_TRUE(status.frozen);
    frames(30); // held: no further events, no further flips
    EXPECT_TRUE(status.frozen);
    // Another key's event while 2 is held flips the pause again, for the pad's 2 as for the key.
    keyboardEvent(GLFW_KEY_Q, GLFW_PRESS);
    EXPECT_FALSE(status.frozen);
    keyboardEvent(GLFW_KEY_Q, GLFW_RELEASE);
    EXPECT_TRUE(status.frozen);
    // Walking with the stick meanwhile is not a key event.
    for (float x : {0.0f, 1.0f, 0.0f, -1.0f}) {
        leftStick(x, -1.0f);
        frames();
    }
    EXPECT_TRUE(status.frozen);
    release(GLFW_GAMEPAD_BUTTON_START);
    EXPECT_TRUE(status.frozen);
    press(GLFW_GAMEPAD_BUTTON_START);
    EXPECT_FALSE(status.frozen);
}

TEST_F(PadTest, BackRestartsOnItsPressOnlyLikeF2) {
    press(GLFW_GAMEPAD_BUTTON_BACK);
    EXPECT_TRUE(input.restartRequested);
    input.restartRequested = false; // the frame consumes it
    frames(30);
    keyboardEvent(GLFW_KEY_Q, GLFW_PRESS);
    keyboardEvent(GLFW_KEY_Q, GLFW_RELEASE);
    EXPECT_FALSE(input.restartRequested);
    release(GLFW_GAMEPAD_BUTTON_BACK);
    EXPECT_FALSE(input.restartRequested);
    press(GLFW_GAMEPAD_BUTTON_BACK);
    EXPECT_TRUE(input.restartRequested);
}

TEST_F(PadTest, ButtonsHoldTheirKeysForTheCubAndTheHeldBindings) {
    press(GLFW_GAMEPAD_BUTTON_A);
    EXPECT_TRUE(KeysAndPad(keyboard, input.pad).isPressed(GLFW_KEY_SPACE)); // the cub jumps
    release(GLFW_GAMEPAD_BUTTON_A);
    EXPECT_FALSE(KeysAndPad(keyboard, input.pad).isPressed(GLFW_KEY_SPACE));

    press(GLFW_GAMEPAD_BUTTON_Y);
    EXPECT_TRUE(player.showHazards);
    release(GLFW_GAMEPAD_BUTTON_Y);

    const float volume = input.options.masterVolume;
    press(GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER);
    frames(30);
    release(GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER);
    EXPECT_FLOAT_EQ(input.options.masterVolume, volume + 0.05f);
    press(GLFW_GAMEPAD_BUTTON_LEFT_BUMPER);
    release(GLFW_GAMEPAD_BUTTON_LEFT_BUMPER);
    EXPECT_FLOAT_EQ(input.options.masterVolume, volume);

    const int dpad[][2] = {{GLFW_GAMEPAD_BUTTON_DPAD_UP, GLFW_KEY_UP},
                           {GLFW_GAMEPAD_BUTTON_DPAD_DOWN, GLFW_KEY_DOWN},
                           {GLFW_GAMEPAD_BUTTON_DPAD_LEFT, GLFW_KEY_LEFT},
                           {GLFW_GAMEPAD_BUTTON_DPAD_RIGHT, GLFW_KEY_RIGHT}};
    for (const auto& d : dpad) {
        press(d[0]);
        EXPECT_TRUE(input.pad.holds(d[1])) << d[1];
        release(d[0]);
        EXPECT_FALSE(input.pad.holds(d[1])) << d[1];
    }
}

TEST_F(PadTest, OutcomeDecidesWhatTheButtonsDo) {
    struct Case {
        Outcome outcome;
        bool aRestarts;
        bool bQuits;
        bool startPauses;
        bool startRestarts;
        bool yShowsHazards;
    };
    const Case cases[] = {
        {Outcome::Playing, false, false, true, false, true},
        {Outcome::Won, true, true, false, true, false},
        {Outcome::Lost, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        status = GameStatus{};
        status.outcome = c.outcome;
        input.restartRequested = false;
        window.closeRequests = 0;
        player.showHazards = false;

        press(GLFW_GAMEPAD_BUTTON_A);
        release(GLFW_GAMEPAD_BUTTON_A);
        EXPECT_EQ(input.restartRequested, c.aRestarts);
        input.restartRequested = false;
        press(GLFW_GAMEPAD_BUTTON_B);
        release(GLFW_GAMEPAD_BUTTON_B);
        EXPECT_EQ(window.closeRequests, c.bQuits ? 1 : 0);
        press(GLFW_GAMEPAD_BUTTON_START);
        release(GLFW_GAMEPAD_BUTTON_START);
        EXPECT_EQ(status.frozen, c.startPauses);
        EXPECT_EQ(input.restartRequested, c.startRestarts);
        status.frozen = false;
        press(GLFW_GAMEPAD_BUTTON_Y);
        release(GLFW_GAMEPAD_BUTTON_Y);
        EXPECT_EQ(player.showHazards, c.yShowsHazards);
    }
}

TEST_F(PadTest, AJumpHeldThroughTheWinDoesNotRestartUntilPressedAgain) {
    leftStick(0.0f, -1.0f);
    press(GLFW_GAMEPAD_BUTTON_A); // jumping forward onto the mother
    status.outcome = Outcome::Won;
    status.frozen = true;
    leftStick(0.0f, 0.0f);
    frames(10);
    keyboardEvent(GLFW_KEY_Q, GLFW_PRESS); // a key event while A is still down
    keyboardEvent(GLFW_KEY_Q, GLFW_RELEASE);
    press(GLFW_GAMEPAD_BUTTON_Y);
    EXPECT_FALSE(input.restartRequested);
    release(GLFW_GAMEPAD_BUTTON_A);
    EXPECT_FALSE(input.restartRequested);
    press(GLFW_GAMEPAD_BUTTON_A);
    EXPECT_TRUE(input.restartRequested);
}

TEST_F(PadTest, RightStickTurnsAtTheSameRateAtEveryFrameRateAndAHitchTurnsItNoFurther) {
    struct Case {
        float x, y;
        float seconds;
        float yawTurn;   // degrees
        float pitchTurn; // degrees, before the limits
    };
    const Case sticks[] = {
        {1.0f, 0.0f, 1.0f, kLookRate, 0.0f},
        {-0.6f, 0.0f, 2.0f, -0.5f * kLookRate * 2.0f, 0.0f}, // half way out of the dead zone
        {0.0f, -0.5f, 1.0f, 0.0f, 0.375f * kLookRate},       // pushing up looks up
        {0.15f, 0.1f, 1.0f, 0.0f, 0.0f},                     // inside the dead zone
    };
    struct Rate {
        float frameTime;
        float counted; // of each frame's time, what turns the view
    };
    std::vector<Rate> rates;
    for (float fps : {15.0f, 20.0f, 30.0f, 60.0f, 144.0f, 240.0f, 1000.0f, 2000.0f}) {
        rates.push_back({1.0f / fps, 1.0f / fps});
    }
    // A 1.5 s hitch turns the view as far as a tenth of a second does, as the free camera flies.
    rates.push_back({1.5f, 0.1f});
    for (const Rate& rate : rates) {
        for (const Case& c : sticks) {
            SCOPED_TRACE(testing::Message()
                         << rate.frameTime << " s frames, stick " << c.x << ", " << c.y);
            camera.yaw = 10.0f;
            camera.pitch = 0.0f;
            rightStick(c.x, c.y);
            const int count =
                std::max(1, static_cast<int>(std::lround(c.seconds / rate.frameTime)));
            frames(count, rate.frameTime);
            const float share = count * rate.counted / c.seconds; // of the turn in c.seconds
            EXPECT_NEAR(camera.yaw - 10.0f, c.yawTurn * share, 0.05f);
            EXPECT_NEAR(camera.pitch, c.pitchTurn * share, 0.05f);
        }
        if (rate.counted < rate.frameTime) {
            continue; // the hitches add up to less than the limits
        }
        // Held against either limit for two seconds, the pitch stops where the mouse's does.
        for (float up : {-1.0f, 1.0f}) {
            camera.pitch = 0.0f;
            rightStick(0.0f, up);
            frames(static_cast<int>(std::lround(2.0f / rate.frameTime)), rate.frameTime);
            EXPECT_EQ(camera.pitch, up < 0.0f ? 89.0f : -89.0f) << rate.frameTime;
        }
    }
}

TEST_F(PadTest, LookFollowsTheMouseRulesWhilePausedAndInTheFreeCamera) {
    rightStick(1.0f, 0.0f);
    status.frozen = true;
    const float yaw = camera.yaw;
    frames(30);
    EXPECT_EQ(camera.yaw, yaw);

    status.frozen = false;
    input.freeCamera = true;
    frames();
    EXPECT_TRUE(camera.freeLook); // the flying eye stays where it is
    EXPECT_GT(camera.yaw, yaw);
}

TEST_F(PadTest, APadPulledOutLetsGoAndOnePluggedInIsReadAtOnce) {
    pad.connected = false;
    leftStick(0.0f, -1.0f);
    button(GLFW_GAMEPAD_BUTTON_START, true);
    frames();
    EXPECT_TRUE(walkKeysHeld().empty());
    EXPECT_FALSE(status.frozen);

    pad.connected = true; // plugged in with the stick forward and Start down
    frames();
    EXPECT_EQ(walkKeysHeld(), std::set<int>{W});
    EXPECT_TRUE(status.frozen);

    pad.connected = false;
    frames();
    EXPECT_TRUE(walkKeysHeld().empty());
    EXPECT_FALSE(input.pad.holds(GLFW_KEY_2));
    EXPECT_TRUE(status.frozen); // letting go of 2 does not flip the pause
    player.processInput(KeysAndPad(keyboard, input.pad), 1.0f / 60.0f);
    EXPECT_EQ(player.displacement.x, 0.0f); // the cub stops
    EXPECT_EQ(player.displacement.z, 0.0f);
}

} // namespace
