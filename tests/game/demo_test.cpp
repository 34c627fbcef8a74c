// Recorded demos on the real level: a run recorded at one frame rate replays at any other through
// the same steps to the same hashes of the simulation's state, and a replay that goes another way
// stops at the first hash that differs.
#include "app/demo/DemoSession.h"
#include "physics/GameStatus.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"
#include "support/GameHarness.h"
#include "support/GlContext.h"

#include "physics/Physx.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>

namespace {

DemoWorld worldOf(GameHarness& h) {
    return DemoWorld{h.game->physx.get(), h.game->player.get(), h.game->camera.get(),
                     &h.game->dynamicBodies};
}

int framesFor(float frameTime, float seconds) {
    return static_cast<int>(std::lround(seconds / frameTime));
}

// Walks from the spawn to the mother at the given frame rate with a recorder on the steps.
DemoFile recordRoute(float fps) {
    GameHarness h;
    DemoRecorder recorder(worldOf(h));
    h.demo = &recorder;
    h.frameTime = 1.0f / fps;
    h.frame();
    h.walkRoute(h.routes.at("mother"), framesFor(h.frameTime, 100.0f));
    h.frame();
    EXPECT_EQ(h.status().outcome, Outcome::Won) << "recorded at " << fps;
    return recorder.finish();
}

struct Replay {
    bool failed = false;
    std::string report;
    size_t checks = 0;
    Outcome outcome = Outcome::Playing;
    int life = 0;
};

// Plays frames of the lengths `nextFrame` gives, as the game's loop does, until the player says
// the demo is over or `frameLimit` frames have run.
void replayFrames(GameHarness& h, DemoPlayer& player, const std::function<float()>& nextFrame,
                  int frameLimit) {
    h.demo = &player;
    for (int f = 0; f < frameLimit; ++f) {
        h.frameTime = nextFrame();
        h.frame();
        if (player.over(h.status().frozen && h.status().outcome != Outcome::Playing)) {
            break;
        }
    }
    h.demo = nullptr;
}

// At a steady frame rate, with two seconds to spare past the demo's steps.
void replayAt(GameHarness& h, DemoPlayer& player, const DemoFile& demo, float fps) {
    const float frameTime = 1.0f / fps;
    replayFrames(
        h, player, [frameTime] { return frameTime; },
        framesFor(frameTime, 2.0f + demo.steps.size() / 60.0f));
}

// What a run's simulation holds, beyond the hashes: with the cub's place, life and outcome, its
// pace, the food eaten and the steps the physics took.
struct SimulationState {
    Outcome outcome = Outcome::Playing;
    LossCause cause = LossCause::None;
    int life = 0;
    glm::vec3 cub{0.0f};
    uint64_t physicsSteps = 0;
    float cubSpeed = 0.0f;
    size_t foodEaten = 0;
};

SimulationState stateOf(const Game& game) {
    const Physx& physx = *game.physx;
    const GameStatus& status = *physx.status;
    return SimulationState{status.outcome,        status.lossCause, status.life,
                           game.player->position, physx.stepCount,  physx.playerSpeed,
                           physx.eatenFood.size()};
}

// Every field, floats to the last bit, so two runs compare by their text and a difference reads.
std::string describe(const SimulationState& s) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "outcome %d cause %d life %d cub %a %a %a physics steps %llu cub speed %a food "
                  "eaten %zu",
                  static_cast<int>(s.outcome), static_cast<int>(s.cause), s.life,
                  static_cast<double>(s.cub.x), static_cast<double>(s.cub.y),
                  static_cast<double>(s.cub.z), static_cast<unsigned long long>(s.physicsSteps),
                  static_cast<double>(s.cubSpeed), s.foodEaten);
    return text;
}

// Reads the simulation as the step that brought the replay's first outcome ends.
class OutcomeSpy : public DemoPlayer {
public:
    OutcomeSpy(GameHarness& h, DemoFile demo)
        : DemoPlayer(worldOf(h), std::move(demo)), game_(*h.game) {}
    void endStep() override {
        DemoPlayer::endStep();
        if (outcomeStep == 0 && game_.physx->status->outcome != Outcome::Playing) {
            outcomeStep = stepsPlayed();
            atOutcome = stateOf(game_);
        }
    }
    size_t outcomeStep = 0; // 0: none came
    SimulationState atOutcome;

private:
    const Game& game_;
};

// Plays the demo at the given frame rate as the game's loop does, until it says it is over. A
// live key held all along must not reach the cub.
Replay playIn(GameHarness& h, const DemoFile& demo, float fps, int liveKey = 0) {
    DemoPlayer player(worldOf(h), demo);
    if (liveKey != 0) {
        h.keyEvent(liveKey, GLFW_PRESS);
    }
    replayAt(h, player, demo, fps);
    return Replay{player.failed(), player.report(), player.checksPassed(), h.status().outcome,
                  h.status().life};
}

Replay play(const DemoFile& demo, float fps, int liveKey = 0) {
    GameHarness h;
    return playIn(h, demo, fps, liveKey);
}

// Frame times as a loaded machine gives them, from a seeded generator: ordinary frames of 1/240 to
// 1/20 s, stalls of 0.1 to 0.5 s whose time past the bound of steps a frame is dropped, bursts of
// frames under a millisecond that reach no step, and frames that end just past a step's end.
class LoadedMachineFrames {
public:
    LoadedMachineFrames(uint32_t seed, const StepClock& clock) : random_(seed), clock_(clock) {}

    float operator()() {
        if (burstLeft_ > 0) {
            --burstLeft_;
            return tiny();
        }
        const double pick = unit();
        if (pick < 0.55) {
            return between(1.0 / 240.0, 1.0 / 20.0);
        }
        if (pick < 0.65) {
            ++stalls;
            return between(0.1, 0.5);
        }
        if (pick < 0.8) {
            burstLeft_ = static_cast<int>(random_() % 8);
            return tiny();
        }
        // Past the end of the step the clock stands in, or of one up to six steps later, by a
        // hair (some within the clock's own tolerance of a rounding error).
        const int later = static_cast<int>(random_() % (kMaxStepsPerFrame + 1));
        return static_cast<float>(clock_.ahead + later * static_cast<double>(kStepSize) +
                                  between(1e-7, 1e-4));
    }

    int stalls = 0;

private:
    // The generator's raw numbers, not a library's distributions, so a seed's frames are the same
    // with every standard library.
    double unit() { return random_() / 4294967296.0; }
    float between(double low, double high) {
        return static_cast<float>(low + (high - low) * unit());
    }
    float tiny() { return between(2e-5, 9e-4); }

    std::mt19937 random_;
    const StepClock& clock_;
    int burstLeft_ = 0;
};

class Demos : public GlTest {
protected:
    static const DemoFile& routeAt60() {
        static const DemoFile demo = recordRoute(60.0f);
        return demo;
    }
};

// The playthrough of the whole level: the demo the game ships walks from the spawn to the mother.
TEST_F(Demos, TheShippedRouteDemoWinsAtFullLife) {
    std::string error;
    const std::optional<DemoFile> demo = readDemoFile("Assets/demos/route.demo", error);
    ASSERT_TRUE(demo.has_value()) << error;
    GameHarness h;
    const Replay r = playIn(h, *demo, 60.0f);
    EXPECT_FALSE(r.failed) << r.report;
    EXPECT_EQ(r.checks, demo->checks.size());
    EXPECT_EQ(r.report, "Demo played: " + std::to_string(demo->steps.size()) + " steps, " +
                            std::to_string(demo->checks.size()) + " hashes equal");
    EXPECT_EQ(h.status().outcome, Outcome::Won) << h.cubPosition().x << " " << h.cubPosition().z;
    EXPECT_TRUE(h.status().frozen);
    EXPECT_EQ(h.status().life, 100);
    h.frame(); // the win board's view is taken in the frame after the outcome
    EXPECT_EQ(h.game->camera->position, glm::vec3(-6.0f, -10.0f, 0.0f));
    EXPECT_TRUE(h.level->sounds.win.playing());
    EXPECT_FALSE(h.level->sounds.music.playing());
}

// A loaded machine's frames: the shipped demo replays through runs of 0 to 6 steps a frame,
// stalls and bursts to every hash and to the state a 60 fps replay ends in, which includes what no
// hash covers (the cub's pace, the food eaten, the physics' own count of steps). The step of the
// win is the last: nothing moves on in the rest of a long frame.
TEST_F(Demos, TheShippedRouteDemoReplaysTheSameOverUnevenFrames) {
    std::string error;
    const std::optional<DemoFile> demo = readDemoFile("Assets/demos/route.demo", error);
    ASSERT_TRUE(demo.has_value()) << error;
    const std::string played = "Demo played: " + std::to_string(demo->steps.size()) + " steps, " +
                               std::to_string(demo->checks.size()) + " hashes equal";
    std::string at60;
    {
        GameHarness h;
        OutcomeSpy spy(h, *demo);
        replayAt(h, spy, *demo, 60.0f);
        ASSERT_EQ(spy.report(), played);
        at60 = describe(stateOf(*h.game));
        ASSERT_EQ(describe(spy.atOutcome), at60);
        ASSERT_EQ(spy.atOutcome.outcome, Outcome::Won);
        ASSERT_EQ(spy.atOutcome.life, 100);
    }
    for (const uint32_t seed : {11u, 2027u, 90210u, 4000000007u}) {
        SCOPED_TRACE(seed);
        GameHarness h;
        OutcomeSpy spy(h, *demo);
        LoadedMachineFrames loaded(seed, h.game->physx->steps);
        // How many frames ran each count of steps, so the run is known to have met them all.
        std::array<int, kMaxStepsPerFrame + 1> framesOfSteps{};
        uint64_t stepsBefore = 0;
        bool first = true;
        const auto nextFrame = [&] {
            const uint64_t steps = h.game->physx->stepCount;
            if (!first) {
                ++framesOfSteps.at(steps - stepsBefore);
            }
            first = false;
            stepsBefore = steps;
            return loaded();
        };
        replayFrames(h, spy, nextFrame, 20 * static_cast<int>(demo->steps.size()));
        EXPECT_EQ(spy.report(), played);
        EXPECT_EQ(spy.outcomeStep, demo->steps.size());
        EXPECT_EQ(describe(spy.atOutcome), at60);
        EXPECT_EQ(describe(stateOf(*h.game)), at60);
        for (int steps = 0; steps <= kMaxStepsPerFrame; ++steps) {
            EXPECT_GT(framesOfSteps[steps], 0) << steps << " steps";
        }
        EXPECT_GT(loaded.stalls, 0);
    }
}

TEST_F(Demos, ARunRecordedAt60ReplaysToTheSameHashesAtEveryFrameRate) {
    const DemoFile& demo = routeAt60();
    ASSERT_GT(demo.checks.size(), 10u);
    for (float fps : {20.0f, 30.0f, 60.0f, 144.0f, 500.0f, 2000.0f}) {
        const Replay r = play(demo, fps, fps == 144.0f ? GLFW_KEY_A : 0);
        EXPECT_FALSE(r.failed) << fps << ": " << r.report;
        EXPECT_EQ(r.checks, demo.checks.size()) << fps;
        EXPECT_EQ(r.outcome, Outcome::Won) << fps;
        EXPECT_EQ(r.life, 100) << fps;
    }
}

TEST_F(Demos, RunsRecordedAtTheExtremeRatesReplayAtTheOtherExtreme) {
    struct Case {
        float recordedAt, playedAt;
    };
    for (const Case c : {Case{20.0f, 2000.0f}, Case{2000.0f, 20.0f}}) {
        const DemoFile demo = recordRoute(c.recordedAt);
        const Replay r = play(demo, c.playedAt);
        EXPECT_FALSE(r.failed) << c.recordedAt << " -> " << c.playedAt << ": " << r.report;
        EXPECT_EQ(r.checks, demo.checks.size()) << c.recordedAt;
        EXPECT_EQ(r.outcome, Outcome::Won) << c.recordedAt;
    }
}

TEST_F(Demos, AReplayThatGoesAnotherWayStopsAtTheFirstHashThatDiffers) {
    DemoFile demo = routeAt60();
    ASSERT_GT(demo.steps.size(), 400u);
    // Three steps without W, late in the fifth second: the cub falls behind from step 291 on.
    for (size_t i = 290; i < 293; ++i) {
        demo.steps[i].keys = 0;
    }
    for (float fps : {20.0f, 2000.0f}) {
        const Replay r = play(demo, fps);
        EXPECT_TRUE(r.failed) << fps;
        EXPECT_EQ(r.report, "Demo differs at step 300: the simulation's state is not the "
                            "recorded one")
            << fps;
        EXPECT_EQ(r.checks, 4u) << fps; // the hashes of seconds 1 to 4 still matched
    }
}

// Jumps are timed: a new one needs a second since the last began. A replay times them by its steps,
// so every frame rate starts the same jumps on the same steps.
TEST_F(Demos, TimedJumpsReplayOnTheSameSteps) {
    DemoFile demo;
    {
        GameHarness h;
        DemoRecorder recorder(worldOf(h));
        h.demo = &recorder;
        h.frames(60);
        h.keyEvent(GLFW_KEY_W, GLFW_PRESS);
        // Space tapped every second on the dot, right at the rule's edge.
        for (int i = 0; i < 6; ++i) {
            h.keyEvent(GLFW_KEY_SPACE, GLFW_PRESS);
            h.frames(12);
            h.keyEvent(GLFW_KEY_SPACE, GLFW_RELEASE);
            h.frames(48);
        }
        h.keyEvent(GLFW_KEY_W, GLFW_RELEASE);
        demo = recorder.finish();
    }
    for (float fps : {20.0f, 144.0f, 2000.0f}) {
        const Replay r = play(demo, fps);
        EXPECT_FALSE(r.failed) << fps << ": " << r.report;
        EXPECT_EQ(r.checks, demo.checks.size()) << fps;
    }
}

// Space let go while the free camera flies, then pressed again once the camera is back on the cub:
// the recorded run jumps again, and so must every replay, though a replay flies no camera. The
// free camera flies once a frame by the live keys; the cub's jump only ever sees the steps' keys.
TEST_F(Demos, SpaceLetGoWhileTheFreeCameraFliesReplaysOnTheSameSteps) {
    DemoFile demo;
    float recordedTop = 0.0f;
    {
        GameHarness h;
        DemoRecorder recorder(worldOf(h));
        h.demo = &recorder;
        h.frames(60);
        h.keyEvent(GLFW_KEY_SPACE, GLFW_PRESS);
        h.frames(90); // up, down and landed, Space still held
        ASSERT_TRUE(h.game->player->grounded);
        h.tap(GLFW_KEY_F11);
        ASSERT_TRUE(h.game->input.freeCamera);
        h.keyEvent(GLFW_KEY_SPACE, GLFW_RELEASE);
        h.frames(30);
        h.tap(GLFW_KEY_F11);
        const float ground = h.cubPosition().y;
        h.keyEvent(GLFW_KEY_SPACE, GLFW_PRESS);
        for (int i = 0; i < 40; ++i) {
            h.frame();
            recordedTop = std::max(recordedTop, h.cubPosition().y - ground);
        }
        h.keyEvent(GLFW_KEY_SPACE, GLFW_RELEASE);
        h.frames(60);
        demo = recorder.finish();
    }
    // Letting go while flying counts: the second press is a jump of its own.
    EXPECT_GT(recordedTop, 0.5f);
    for (float fps : {20.0f, 60.0f, 2000.0f}) {
        const Replay r = play(demo, fps);
        EXPECT_FALSE(r.failed) << fps << ": " << r.report;
        EXPECT_EQ(r.checks, demo.checks.size()) << fps;
    }
}

// Along the fall route, then on over the edge until the drop below the paths ends the game.
void walkOffTheEdge(GameHarness& h) {
    h.walkRoute(h.routes.at("fall"), framesFor(h.frameTime, 20.0f));
    h.keyEvent(GLFW_KEY_W, GLFW_PRESS);
    for (int i = 0; i < framesFor(h.frameTime, 10.0f) && !h.status().frozen; ++i) {
        h.frame();
    }
    h.keyEvent(GLFW_KEY_W, GLFW_RELEASE);
}

// Records at 60 Hz: to the hall's east end, `late` frames more, F2, then what `afterRestart` does.
DemoFile recordARestart(int late, const std::function<void(GameHarness&)>& afterRestart) {
    GameHarness h;
    DemoRecorder recorder(worldOf(h));
    h.demo = &recorder;
    h.frameTime = 1.0f / 60.0f;
    h.frame();
    EXPECT_TRUE(h.walkRoute(std::vector<glm::vec2>{{-4.0f, -15.0f}}));
    h.frames(late);
    h.tap(GLFW_KEY_F2);
    afterRestart(h);
    return recorder.finish();
}

TEST_F(Demos, ARestartIsReplayedWhereTheRecordedRunRestarted) {
    const DemoFile demo = recordARestart(0, [](GameHarness& h) {
        h.frames(30);
        h.walkRoute({{-4.0f, -15.0f}, {-2.077f, -13.686f}, {-0.6f, -13.5f}}); // hazard 0: life 40
        h.frames(30);
        EXPECT_EQ(h.status().life, 40);
    });
    size_t restarts = 0;
    for (const DemoStep& s : demo.steps) {
        restarts += (s.flags & kDemoRestart) != 0;
    }
    ASSERT_EQ(restarts, 1u);
    for (float fps : {20.0f, 60.0f, 2000.0f}) {
        const Replay r = play(demo, fps);
        EXPECT_FALSE(r.failed) << fps << ": " << r.report;
        EXPECT_EQ(r.checks, demo.checks.size()) << fps;
        EXPECT_EQ(r.life, 40) << fps;
    }
}

// A restart made at the start of a 60 Hz frame falls inside a frame of several steps when the
// replay runs slower: it is made before exactly its step, whichever step of the frame that is.
TEST_F(Demos, ARestartInsideAFrameOfSeveralStepsIsMadeOnItsOwnStep) {
    for (int late = 0; late < 3; ++late) {
        SCOPED_TRACE(late);
        const DemoFile demo = recordARestart(late, [](GameHarness& h) {
            h.frames(20);
            h.walkRoute(std::vector<glm::vec2>{{-6.5f, -16.0f}}, 120);
            h.frames(10);
        });
        for (float fps : {20.0f, 60.0f, 240.0f, 2000.0f}) {
            const Replay r = play(demo, fps);
            EXPECT_FALSE(r.failed) << fps << ": " << r.report;
            EXPECT_EQ(r.checks, demo.checks.size()) << fps;
        }
    }
}

// The fall is found on the step the cub drops below the paths, at every frame rate, so the loss,
// its cause and the hash of that step are the recorded run's.
TEST_F(Demos, AFallIsFoundOnItsOwnStepAtEveryFrameRate) {
    const auto fallAt = [](float fps) {
        GameHarness h;
        DemoRecorder recorder(worldOf(h));
        h.demo = &recorder;
        h.frameTime = 1.0f / fps;
        h.frame();
        walkOffTheEdge(h);
        EXPECT_EQ(h.status().outcome, Outcome::Lost) << fps;
        EXPECT_EQ(h.status().lossCause, LossCause::Fell) << fps;
        return recorder.finish();
    };
    for (float recordedAt : {20.0f, 60.0f, 240.0f, 2000.0f}) {
        const DemoFile demo = fallAt(recordedAt);
        ASSERT_FALSE(demo.checks.empty());
        // The recorder takes a hash on the step the outcome came: the step of the fall.
        const size_t fell = demo.checks.back().step;
        for (float fps : {20.0f, 60.0f, 240.0f, 2000.0f}) {
            SCOPED_TRACE(std::to_string(recordedAt) + " -> " + std::to_string(fps));
            GameHarness h;
            OutcomeSpy spy(h, demo);
            replayAt(h, spy, demo, fps);
            EXPECT_FALSE(spy.failed()) << spy.report();
            EXPECT_EQ(spy.atOutcome.outcome, Outcome::Lost);
            EXPECT_EQ(spy.atOutcome.cause, LossCause::Fell);
            EXPECT_EQ(spy.outcomeStep, fell);
        }
    }
}

// A game lost in the middle of a 20 fps frame's three steps, then restarted: the step of the loss
// is the frame's last, so the recorded run steps the world no further than a faster replay does
// (a restart puts the rocks and crates back, not the rest of the physics' state), and every replay
// restarts the same world.
TEST_F(Demos, AGameLostInALongFrameAndRestartedReplaysAtEveryFrameRate) {
    DemoFile demo;
    {
        GameHarness h;
        DemoRecorder recorder(worldOf(h));
        h.demo = &recorder;
        h.frameTime = 1.0f / 20.0f;
        h.frame();
        walkOffTheEdge(h);
        ASSERT_EQ(h.status().lossCause, LossCause::Fell);
        h.frames(3);
        h.tap(GLFW_KEY_ENTER);
        h.frames(2);
        h.walkRoute(h.routes.at("food0"), framesFor(h.frameTime, 20.0f));
        demo = recorder.finish();
    }
    size_t restartedAt = 0;
    while (restartedAt < demo.steps.size() && (demo.steps[restartedAt].flags & kDemoRestart) == 0) {
        ++restartedAt;
    }
    ASSERT_LT(restartedAt, demo.steps.size());
    // The hash of the loss is the last before the restart, on the last step before it.
    const auto lossCheck = std::find_if(demo.checks.rbegin(), demo.checks.rend(),
                                        [&](const DemoCheck& c) { return c.step <= restartedAt; });
    ASSERT_NE(lossCheck, demo.checks.rend());
    EXPECT_EQ(lossCheck->step, restartedAt);
    ASSERT_GT(demo.checks.size(), 6u);
    for (float fps : {20.0f, 60.0f, 2000.0f}) {
        const Replay r = play(demo, fps);
        EXPECT_FALSE(r.failed) << fps << ": " << r.report;
        EXPECT_EQ(r.checks, demo.checks.size()) << fps;
    }
}

// After a long run of turning the camera's yaw is millions of degrees: the recorder keeps it
// within one turn, the file reads back, and the replay walks the same way.
TEST_F(Demos, AYawOfMillionsOfDegreesIsRecordedWithinOneTurnAndReplays) {
    DemoFile demo;
    {
        GameHarness h;
        DemoRecorder recorder(worldOf(h));
        h.demo = &recorder;
        h.frame();
        h.game->camera->yaw = 3.02e6f + 1.2f;
        h.game->camera->updateVectors();
        h.keyEvent(GLFW_KEY_W, GLFW_PRESS);
        h.frames(90);
        h.keyEvent(GLFW_KEY_W, GLFW_RELEASE);
        h.frames(10);
        demo = recorder.finish();
    }
    for (const DemoStep& s : demo.steps) {
        ASSERT_LE(std::fabs(s.yaw), 180.0f);
    }
    const std::vector<uint8_t> bytes = encodeDemo(demo);
    std::string error;
    ASSERT_TRUE(decodeDemo(bytes.data(), bytes.size(), error).has_value()) << error;
    for (float fps : {20.0f, 60.0f, 240.0f, 2000.0f}) {
        const Replay r = play(demo, fps);
        EXPECT_FALSE(r.failed) << fps << ": " << r.report;
        EXPECT_EQ(r.checks, demo.checks.size()) << fps;
    }
}

// A demo whose level differs (its collision geometry's hash) is refused before a step is played,
// with a line naming what differs, not "differs at step N".
TEST_F(Demos, ADemoOfAnotherLevelIsRefusedBeforePlay) {
    DemoFile other = routeAt60();
    ASSERT_NE(other.levelHash, 0u);
    other.levelHash ^= 1;
    GameHarness h;
    DemoPlayer player(worldOf(h), other);
    h.demo = &player;
    h.frame();
    EXPECT_TRUE(player.over(false));
    EXPECT_TRUE(player.failed());
    EXPECT_EQ(player.stepsPlayed(), 0u);
    EXPECT_EQ(player.report().rfind("Demo refused: it was recorded on a level whose collision "
                                    "geometry differs",
                                    0),
              0u)
        << player.report();
    // The level's hash is the one its demos carry, run after run.
    GameHarness again;
    EXPECT_EQ(levelCollisionHash(*again.game->physx), routeAt60().levelHash);
}

} // namespace
