// The assists on the real level, played through the game's own frame: a slowed game walks, jumps
// and falls the same per second of game time at every frame rate and only its pace changes; a
// demo keeps the pace and damage it was recorded with; less damage lets the cub live through two
// hazards; hidden hazards near the cub show faintly in the drawn frame and far ones do not; hold
// to walk keeps the cub walking until told to stop, and never past a pause or a restart.
#include "app/LevelLayout.h"
#include "app/demo/DemoSession.h"
#include "app/menu/MenuLayer.h"
#include "app/menu/MenuRenderer.h"
#include "app/rules/HazardHints.h"
#include "physics/GameStatus.h"
#include "physics/Physx.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"
#include "support/FramePixels.h"
#include "support/GameHarness.h"
#include "support/GlContext.h"
#include "support/NoHost.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

const float kRates[] = {20.0f, 60.0f, 240.0f, 2000.0f};

glm::vec2 flat(const glm::vec3& p) {
    return glm::vec2(p.x, p.z);
}

float cubFootY(const GameHarness& h) {
    return static_cast<float>(h.game->physx->playerController->getFootPosition().y);
}

// A harness at a frame rate and game speed, counting frames by game time.
struct Slowed {
    Slowed(float fps, int speedPercent) : speed(static_cast<float>(speedPercent) / 100.0f) {
        h.frameTime = 1.0f / fps;
        h.game->input.options.assist.gameSpeed = speedPercent;
    }
    // Frames covering these seconds of game time.
    int framesFor(float gameSeconds) const {
        return static_cast<int>(std::lround(gameSeconds / (h.frameTime * speed)));
    }
    void settle() {
        for (int f = 0; f < framesFor(3.0f) && !h.game->player->grounded; ++f) {
            h.frame();
        }
        h.frames(framesFor(0.25f));
    }

    GameHarness h;
    float speed;
};

struct Pace {
    float fallSpeed = 0.0f;  // units per game second, falling from the spawn height
    float walked = 0.0f;     // units per game second of W
    float walkedWall = 0.0f; // units in one second of the player's own time with S held
    float stepsWall = 0.0f;  // fixed steps in that second
    float jumped = 0.0f;     // highest point of a held jump above where it took off
    int takeOffs = 0;        // jumps in 3 game seconds of Space tapped every 0.3 s
};

// Game time is the fixed steps the world ran: the same at every frame rate, to the step.
struct GameSeconds {
    explicit GameSeconds(const GameHarness& h) : h_(h), start_(h.game->physx->stepCount) {}
    float elapsed() const {
        return static_cast<float>(h_.game->physx->stepCount - start_) * h_.game->physx->stepSize;
    }

private:
    const GameHarness& h_;
    uint64_t start_;
};

Pace paceAt(float fps, int speedPercent) {
    Pace m;
    Slowed s(fps, speedPercent);
    GameHarness& h = s.h;

    const float top = cubFootY(h);
    GameSeconds fall(h);
    h.frames(s.framesFor(0.25f));
    EXPECT_FALSE(h.game->player->grounded) << fps << " fps: landed before the measure ended";
    m.fallSpeed = (top - cubFootY(h)) / fall.elapsed();
    s.settle();

    // One game second of W along the hall, then one second of the player's time back with S.
    glm::vec2 before = flat(h.cubPosition());
    h.keyEvent(GLFW_KEY_W, GLFW_PRESS);
    GameSeconds walk(h);
    h.frames(s.framesFor(1.0f));
    h.keyEvent(GLFW_KEY_W, GLFW_RELEASE);
    m.walked = glm::length(flat(h.cubPosition()) - before) / walk.elapsed();
    s.settle();

    before = flat(h.cubPosition());
    h.keyEvent(GLFW_KEY_S, GLFW_PRESS);
    GameSeconds back(h);
    h.frames(static_cast<int>(std::lround(fps)));
    h.keyEvent(GLFW_KEY_S, GLFW_RELEASE);
    m.walkedWall = glm::length(flat(h.cubPosition()) - before);
    m.stepsWall = back.elapsed() * 60.0f;
    s.settle();

    // Space held until the cub is back on the floor, watched before every move.
    const float base = h.cubPosition().y;
    float peak = base;
    h.keys.whenRead = [&] { peak = std::max(peak, h.cubPosition().y); };
    h.keyEvent(GLFW_KEY_SPACE, GLFW_PRESS);
    bool left = false;
    for (int f = 0; f < s.framesFor(3.0f) && !(left && h.game->player->grounded); ++f) {
        h.frame();
        left = left || h.cubPosition().y > base + 0.05f;
    }
    h.keyEvent(GLFW_KEY_SPACE, GLFW_RELEASE);
    h.keys.whenRead = nullptr;
    m.jumped = peak - base;
    s.settle();

    // A jump may follow the last only a second later, by the physics side's clock: tapping Space
    // every 0.3 s of game time jumps at 0, 1.2 and 2.4 s when that clock keeps game time (on the
    // player's clock a half-speed game would jump five times).
    bool wasJumping = h.game->player->jumping;
    GameSeconds tapping(h);
    while (tapping.elapsed() < 3.0f) {
        const bool held = std::fmod(tapping.elapsed(), 0.3f) < 0.15f;
        if (held != (h.keys.held.count(GLFW_KEY_SPACE) != 0)) {
            h.keyEvent(GLFW_KEY_SPACE, held ? GLFW_PRESS : GLFW_RELEASE);
        }
        h.frame();
        if (h.game->player->jumping && !wasJumping) {
            ++m.takeOffs;
        }
        wasJumping = h.game->player->jumping;
    }
    EXPECT_EQ(h.status().outcome, Outcome::Playing) << fps << " fps";
    EXPECT_EQ(h.status().life, 100) << fps << " fps";
    return m;
}

class Assists : public GlTest {};

TEST_F(Assists, ASlowedGameWalksJumpsAndFallsTheSamePerGameSecondAtEveryFrameRate) {
    const Pace reference = paceAt(60.0f, 100);
    EXPECT_NEAR(reference.walked, 5.0f, 0.05f);
    EXPECT_NEAR(reference.fallSpeed, 5.0f, 0.05f);
    EXPECT_NEAR(reference.jumped, 1.0f, 2e-3f);
    EXPECT_EQ(reference.takeOffs, 3);

    std::printf("%6s %8s %10s %10s %10s %10s %10s %8s\n", "speed", "fps", "walked/gs", "walked/s",
                "steps/s", "jumped", "fall/gs", "jumps");
    for (int speed : {100, 70, 50}) {
        std::map<float, Pace> table;
        for (float fps : kRates) {
            table[fps] = paceAt(fps, speed);
        }
        const Pace& at60 = table.at(60.0f);
        for (const auto& [fps, m] : table) {
            std::printf("%5d%% %8.0f %10.4f %10.4f %10.1f %10.4f %10.4f %8d\n", speed, fps,
                        m.walked, m.walkedWall, m.stepsWall, m.jumped, m.fallSpeed, m.takeOffs);
            SCOPED_TRACE(testing::Message() << speed << " % at " << fps << " fps");
            // Per second of game time: as the full-speed game.
            EXPECT_NEAR(m.walked, reference.walked, 0.01f * reference.walked);
            EXPECT_NEAR(m.jumped, reference.jumped, 0.02f * reference.jumped);
            EXPECT_NEAR(m.fallSpeed, reference.fallSpeed, 0.01f * reference.fallSpeed);
            EXPECT_EQ(m.takeOffs, reference.takeOffs);
            // Per second of the player's time: slower by the speed (to a step), and the same at
            // every rate.
            EXPECT_NEAR(m.stepsWall, 0.6f * static_cast<float>(speed), 1.01f);
            EXPECT_NEAR(m.walkedWall, reference.walked * static_cast<float>(speed) / 100.0f,
                        reference.walked / 60.0f + 1e-3f);
            EXPECT_NEAR(m.walkedWall, at60.walkedWall, reference.walked / 60.0f + 1e-3f);
        }
    }
}

TEST_F(Assists, TheCowboyWalksAndTheMarkersTurnAtTheGamesPace) {
    for (float fps : kRates) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        Slowed full(fps, 100);
        Slowed half(fps, 50);
        for (Slowed* s : {&full, &half}) {
            s->h.tap(GLFW_KEY_1);
        }
        // One second of the player's time at full speed is two at half speed.
        full.h.frames(static_cast<int>(std::lround(fps * 1.0f)));
        half.h.frames(static_cast<int>(std::lround(fps * 2.0f)));
        EXPECT_NEAR(half.h.level->run.cowboy.position.x, full.h.level->run.cowboy.position.x,
                    1e-3f);
        EXPECT_NEAR(half.h.level->markerSpin, full.h.level->markerSpin, 1e-3f);
        EXPECT_NEAR(half.h.level->run.hazardTimer, full.h.level->run.hazardTimer, 1e-3f);
    }
}

// Straight through hazard 0, then into hazard 1: at full damage the second kills.
TEST_F(Assists, LessDamageLetsTheCubLiveThroughTwoHazards) {
    struct Case {
        int percent;
        int afterFirst;
        int afterSecond;
        Outcome outcome;
    };
    const Case cases[] = {{100, 40, 0, Outcome::Lost},
                          {50, 70, 40, Outcome::Playing},
                          {25, 85, 70, Outcome::Playing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << " %");
        GameHarness h;
        h.game->input.options.assist.damageTaken = c.percent;
        h.frame();
        const std::vector<glm::vec2> hall = {{-4.0f, -15.0f}, {-2.077f, -13.686f}, {-0.6f, -13.5f}};
        ASSERT_TRUE(h.walkRoute(hall));
        EXPECT_EQ(h.status().life, c.afterFirst);
        h.walkRoute(std::vector<glm::vec2>{{0.80503f, -13.148f}});
        h.frame();
        EXPECT_EQ(h.status().life, c.afterSecond);
        EXPECT_EQ(h.status().outcome, c.outcome);
    }
}

TEST_F(Assists, AtHalfDamageTheCowboyCostsHalfOf90) {
    GameHarness h;
    h.game->input.options.assist.damageTaken = 50;
    h.frame();
    ASSERT_TRUE(h.walkRoute("cowboy"));
    for (int f = 0; f < 600 && h.status().life == 100; ++f) {
        h.frame();
    }
    EXPECT_EQ(h.status().life, 55);
    EXPECT_EQ(h.status().outcome, Outcome::Playing);
}

DemoWorld worldOf(GameHarness& h) {
    return DemoWorld{h.game->physx.get(), h.game->player.get(), h.game->camera.get(),
                     &h.game->dynamicBodies};
}

TEST_F(Assists, ADemoRecordedSlowAndGentleReplaysAtItsOwnPaceAndDamage) {
    DemoFile demo;
    {
        GameHarness h;
        h.game->input.options.assist.gameSpeed = 60;
        h.game->input.options.assist.damageTaken = 50;
        DemoRecorder recorder(worldOf(h));
        h.demo = &recorder;
        h.frame();
        const std::vector<glm::vec2> hall = {{-4.0f, -15.0f}, {-2.077f, -13.686f}, {-0.6f, -13.5f}};
        ASSERT_TRUE(h.walkRoute(hall));
        // The player's choices change while recording: the run keeps those it started with.
        h.game->input.options.assist.gameSpeed = 100;
        h.game->input.options.assist.damageTaken = 100;
        h.frames(120);
        EXPECT_EQ(h.status().life, 70);
        demo = recorder.finish();
    }
    EXPECT_EQ(demo.gameSpeed, 60);
    EXPECT_EQ(demo.damageTaken, 50);
    ASSERT_GT(demo.checks.size(), 2u);

    for (float fps : kRates) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        GameHarness h; // the player's own choices: full speed, full damage
        h.frameTime = 1.0f / fps;
        DemoPlayer player(worldOf(h), demo);
        h.demo = &player;
        // Two seconds of the player's time play 0.6 x 2 x 60 steps.
        h.frames(static_cast<int>(std::lround(2.0f * fps)));
        EXPECT_NEAR(static_cast<float>(player.stepsPlayed()), 72.0f, 2.0f);
        int frames = 0;
        while (!player.over(false) && frames < 40000) {
            h.frame();
            ++frames;
        }
        EXPECT_FALSE(player.failed()) << player.report();
        EXPECT_EQ(player.checksPassed(), demo.checks.size());
        EXPECT_EQ(h.status().life, 70);
        EXPECT_EQ(h.game->input.options.assist.gameSpeed, 100) << "the player's choice stays";
    }
}

// The frame with hints off, with hints on, and with the markers shown by key 1, of a paused game.
struct HintFrames {
    std::vector<unsigned char> off, hinted, shown;
};

HintFrames hintFrames(GameHarness& h) {
    HintFrames f;
    h.tap(GLFW_KEY_2);
    EXPECT_TRUE(h.status().frozen);
    h.game->input.options.assist.hazardHints = false;
    h.frame(true);
    f.off = readWindow();
    h.game->input.options.assist.hazardHints = true;
    h.frame(true);
    f.hinted = readWindow();
    h.game->player->showHazards = true;
    h.frame(true);
    f.shown = readWindow();
    h.game->player->showHazards = false;
    return f;
}

TEST_F(Assists, HiddenHazardsNearTheCubShowFaintlyAndFarOnesNot) {
    GameHarness h(kSharedWindowWidth, kSharedWindowHeight);
    h.frames(30);
    ASSERT_TRUE(hazardsNear(h.cubPosition()).empty());
    const HintFrames far = hintFrames(h);
    EXPECT_EQ(differingPixels(far.off, far.hinted), 0u) << "no hazard within reach: no hint";
    EXPECT_GT(differingPixels(far.off, far.shown), 0u) << "markers in view when shown";

    // Up to hazard 0 along the hall, stopping short of it.
    h.tap(GLFW_KEY_2);
    ASSERT_TRUE(h.walkRoute(std::vector<glm::vec2>{{-3.8f, -14.0f}}));
    const glm::vec3 hazard = level::kHazardPositions[0];
    h.faceTowards(glm::vec2(hazard.x, hazard.z));
    h.frames(10);
    const std::vector<size_t> near = hazardsNear(h.cubPosition());
    ASSERT_EQ(near, std::vector<size_t>{0}) << h.cubPosition().x << " " << h.cubPosition().z;
    EXPECT_EQ(h.status().life, 100);
    const HintFrames close = hintFrames(h);
    const size_t hinted = differingPixels(close.off, close.hinted);
    const size_t whole = differingPixels(close.off, close.shown);
    std::printf("pixels changed by the hint: %zu, by the markers shown whole: %zu\n", hinted,
                whole);
    EXPECT_GT(hinted, 20u) << "the near hazard shows";
    // Faint: dithered, it changes fewer pixels than the marker shown whole (which also brings in
    // the markers further off).
    EXPECT_LT(hinted, whole);
}

// Hold to walk in the real game: one tap walks the cub at its full pace until the next tap, and
// neither a pause nor a restart leaves it walking.
TEST_F(Assists, HoldToWalkKeepsTheCubWalkingUntilToldToStop) {
    for (float fps : kRates) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        Slowed s(fps, 100);
        GameHarness& h = s.h;
        h.game->input.options.assist.holdToWalk = true;
        s.settle();
        glm::vec2 before = flat(h.cubPosition());
        h.tap(GLFW_KEY_W);
        h.frames(s.framesFor(1.0f));
        EXPECT_NEAR(glm::length(flat(h.cubPosition()) - before), 5.0f, 0.1f);

        h.tap(GLFW_KEY_W);
        before = flat(h.cubPosition());
        h.frames(s.framesFor(0.5f));
        EXPECT_LT(glm::length(flat(h.cubPosition()) - before), 1e-3f) << "a second tap stops";

        h.tap(GLFW_KEY_W);
        h.frames(s.framesFor(0.1f));
        h.tap(GLFW_KEY_2); // pause: the menu opens
        h.tap(GLFW_KEY_2); // and closes again
        before = flat(h.cubPosition());
        h.frames(s.framesFor(0.5f));
        EXPECT_LT(glm::length(flat(h.cubPosition()) - before), 1e-3f) << "a pause stops it";

        h.tap(GLFW_KEY_W);
        h.frames(s.framesFor(0.1f));
        h.tap(GLFW_KEY_F2);
        h.frames(s.framesFor(0.5f)); // the fresh cub drops onto the floor
        s.settle();
        EXPECT_NEAR(flat(h.cubPosition()).x, flat(h.game->player->startPosition).x, 1e-3f)
            << "a restart stops it";
        EXPECT_NEAR(flat(h.cubPosition()).y, flat(h.game->player->startPosition).y, 1e-3f);
    }
}

// Light pixels (text) in a part of the picture, rows counted from the bottom.
size_t lightPixelsIn(const std::vector<unsigned char>& rgb, int x0, int x1, int y0, int y1) {
    size_t count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const unsigned char* c = &rgb[(size_t(y) * kSharedWindowWidth + size_t(x)) * 3];
            count += c[0] > 170 && c[1] > 150 ? 1 : 0;
        }
    }
    return count;
}

TEST_F(Assists, TheAssistMarkShowsInTheTopLeftCornerOfPlayAndNowhereElse) {
    GameHarness h(kSharedWindowWidth, kSharedWindowHeight);
    h.frames(30);
    h.tap(GLFW_KEY_2); // still, so two frames are the same but for the mark
    std::ostringstream out;
    MenuRenderer renderer;
    renderer.init(nullptr, out);
    NoHost host;
    GameMenu menu(h.game->input, host);
    h.status().frozen = false; // the menu closed over a game that stands still
    const auto drawn = [&](const char* mark) {
        h.status().frozen = true;
        h.frame(true);
        h.status().frozen = false;
        renderer.cornerMark = mark;
        renderer.draw(menu, "", 0.0f, kSharedWindowWidth, kSharedWindowHeight);
        return readWindow();
    };
    const std::vector<unsigned char> plain = drawn("");
    const std::vector<unsigned char> marked = drawn(kAssistMark);
    const int w = kSharedWindowWidth;
    const int top = kSharedWindowHeight;
    EXPECT_GT(lightPixelsIn(marked, 0, w / 3, top * 3 / 4, top), 20u) << "the words are there";
    EXPECT_EQ(lightPixelsIn(plain, 0, w / 3, top * 3 / 4, top), 0u);
    // Only the corner changes: the life bar, the cub and the hint line's place are the game's.
    std::vector<unsigned char> plainRest = plain, markedRest = marked;
    for (int y = top * 3 / 4; y < top; ++y) {
        for (int x = 0; x < w / 3; ++x) {
            for (int c = 0; c < 3; ++c) {
                plainRest[(size_t(y) * w + size_t(x)) * 3 + c] = 0;
                markedRest[(size_t(y) * w + size_t(x)) * 3 + c] = 0;
            }
        }
    }
    EXPECT_EQ(differingPixels(plainRest, markedRest), 0u);
    renderer.shutDown();

    AssistOptions assist;
    EXPECT_FALSE(assist.anyOn()) << "no mark in a game nobody changed";
    for (void (*turnOn)(AssistOptions&) : {+[](AssistOptions& a) { a.gameSpeed = 90; },
                                           +[](AssistOptions& a) { a.damageTaken = 25; },
                                           +[](AssistOptions& a) { a.hazardHints = true; },
                                           +[](AssistOptions& a) { a.holdToWalk = true; }}) {
        AssistOptions one;
        turnOn(one);
        EXPECT_TRUE(one.anyOn());
    }
}

} // namespace
