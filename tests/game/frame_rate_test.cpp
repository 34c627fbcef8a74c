// The real level through the game's own frame function at the frame rates players' machines run
// it at, unthrottled: the cub must walk, jump, fall and push the same from 20 to 2000 frames per
// second, and a hitch must not throw it.
#include "app/LevelLayout.h"
#include "app/rules/Cowboy.h"
#include "physics/Physx.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"
#include "physics/step/StepClock.h"
#include "support/GameHarness.h"
#include "support/GlContext.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace {

const float kRates[] = {20.0f, 30.0f, 60.0f, 144.0f, 240.0f, 500.0f, 1000.0f, 2000.0f};

// Frames at the harness's frame time covering the seconds (the frame count rounded).
int framesFor(const GameHarness& h, float seconds) {
    return static_cast<int>(std::lround(seconds / h.frameTime));
}

glm::vec2 flat(const glm::vec3& p) {
    return glm::vec2(p.x, p.z);
}

float cubFootY(const GameHarness& h) {
    return static_cast<float>(h.game->physx->playerController->getFootPosition().y);
}

void settle(GameHarness& h) {
    for (int f = 0; f < framesFor(h, 3.0f) && !h.game->player->grounded; ++f) {
        h.frame();
    }
    h.frames(framesFor(h, 0.25f));
}

struct Measures {
    float walked = 0.0f;    // units in one second of W
    float jumped = 0.0f;    // highest point of a held jump above where it took off
    float fallSpeed = 0.0f; // units per second, falling from the spawn height
    float rockMoved = 0.0f; // units the mass-5 rock moved in two seconds of pushing
};

// The heavy rock lies on the mother's plateau; the route up is walked at 60 frames per second so
// every rate starts its push from the same state.
const std::vector<glm::vec2> kUpToTheHeavyRock = {
    {-4.0f, -15.0f}, {7.0f, -14.2f}, {8.5f, -12.0f}, {8.3f, -7.4f}, {9.8f, 1.5f},  {9.5f, 4.5f},
    {14.5f, 9.0f},   {15.5f, 16.0f}, {9.2f, 21.0f},  {3.0f, 21.5f}, {3.0f, 24.5f}, {-4.3f, 26.2f}};
// The rock's middle in level coordinates, where its body was built.
const glm::vec3 kHeavyRock{-6.0053f, 15.3881f, 26.1965f};
constexpr size_t kHeavyRockBody = 2;

glm::vec3 heavyRockMiddle(const GameHarness& h) {
    return glm::vec3(h.game->physx->globalPose(h.game->dynamicBodies[kHeavyRockBody]) *
                     glm::vec4(kHeavyRock, 1.0f));
}

Measures measureAt(float fps) {
    Measures m;
    GameHarness h;
    h.frameTime = 1.0f / fps;

    // Falling from the spawn point, for a quarter second of the drop to the floor.
    const float top = cubFootY(h);
    const int fallFrames = framesFor(h, 0.25f);
    h.frames(fallFrames);
    EXPECT_FALSE(h.game->player->grounded) << fps << " fps: landed before the measure ended";
    m.fallSpeed = (top - cubFootY(h)) / (static_cast<float>(fallFrames) * h.frameTime);
    settle(h);

    // One second of W along the hall.
    const glm::vec2 before = flat(h.cubPosition());
    h.keyEvent(GLFW_KEY_W, GLFW_PRESS);
    h.frames(framesFor(h, 1.0f));
    h.keyEvent(GLFW_KEY_W, GLFW_RELEASE);
    m.walked = glm::length(flat(h.cubPosition()) - before);
    settle(h);

    // Space held until the cub is back on the floor. The top may come between two frames (at 20
    // frames per second it is one of three moves in a frame): watch the cub before each move too.
    const float base = h.cubPosition().y;
    float peak = base;
    h.keys.whenRead = [&] { peak = std::max(peak, h.cubPosition().y); };
    h.keyEvent(GLFW_KEY_SPACE, GLFW_PRESS);
    bool left = false;
    for (int f = 0; f < framesFor(h, 3.0f) && !(left && h.game->player->grounded); ++f) {
        h.frame();
        peak = std::max(peak, h.cubPosition().y);
        left = left || h.cubPosition().y > base + 0.05f;
    }
    h.keyEvent(GLFW_KEY_SPACE, GLFW_RELEASE);
    h.keys.whenRead = nullptr;
    EXPECT_TRUE(left && h.game->player->grounded) << fps << " fps: the jump did not land";
    m.jumped = peak - base;

    // Two seconds of pushing the heavy rock, in a game of its own: a restart puts the bodies
    // back but not every contact the physics world remembers, and the tumbling rock would show
    // the measures above (which end on whole frames) rather than the frame rate of the push.
    GameHarness g;
    EXPECT_TRUE(g.walkRoute(kUpToTheHeavyRock, 6000)) << fps << " fps: the route is blocked";
    settle(g);
    const glm::vec3 rockBefore = heavyRockMiddle(g);
    g.frameTime = 1.0f / fps;
    g.faceTowards(glm::vec2(kHeavyRock.x, kHeavyRock.z));
    g.keyEvent(GLFW_KEY_W, GLFW_PRESS);
    g.frames(framesFor(g, 2.0f));
    g.keyEvent(GLFW_KEY_W, GLFW_RELEASE);
    const glm::vec3 rockAfter = heavyRockMiddle(g);
    m.rockMoved = glm::length(rockAfter - rockBefore);
    EXPECT_EQ(g.status().outcome, Outcome::Playing) << fps << " fps";
    return m;
}

class FrameRates : public GlTest {};

TEST_F(FrameRates, TheCubWalksJumpsFallsAndPushesTheSameFrom20To2000FramesPerSecond) {
    std::map<float, Measures> table;
    for (float fps : kRates) {
        table[fps] = measureAt(fps);
    }
    const Measures& reference = table.at(60.0f);
    // The figures at 60 frames per second are the design's own: 5 units a second walking and
    // falling, a jump 1 unit high, and a heavy rock that moves when pushed.
    EXPECT_NEAR(reference.walked, 5.0f, 0.05f);
    EXPECT_NEAR(reference.fallSpeed, 5.0f, 0.05f);
    EXPECT_NEAR(reference.jumped, 1.0f, 2e-3f); // a resting cub rides up to 1 mm above the floor
    EXPECT_GT(reference.rockMoved, 0.2f);

    std::printf("%8s %10s %10s %10s %10s\n", "fps", "walked", "jumped", "fall/s", "rock");
    for (const auto& [fps, m] : table) {
        std::printf("%8.0f %10.4f %10.4f %10.4f %10.4f\n", fps, m.walked, m.jumped, m.fallSpeed,
                    m.rockMoved);
        SCOPED_TRACE(testing::Message() << fps << " fps");
        EXPECT_NEAR(m.walked, reference.walked, 0.02f * reference.walked);
        EXPECT_NEAR(m.jumped, reference.jumped, 0.02f * reference.jumped);
        EXPECT_NEAR(m.fallSpeed, reference.fallSpeed, 0.02f * reference.fallSpeed);
        EXPECT_NEAR(m.rockMoved, reference.rockMoved, 0.02f * reference.rockMoved);
    }
}

// A hitch of 1.5 s in the middle of a walk, at a place where walking straight on stays on the
// floor and at one 3.5 units from an open edge.
struct HitchCase {
    const char* name;
    std::vector<glm::vec2> approach; // walked first, from the spawn point
    glm::vec2 heading;               // then W held towards this point
};

TEST_F(FrameRates, AHitchInTheMiddleOfAWalkNeverCarriesTheCubFurtherOrOffThePath) {
    const HitchCase cases[] = {
        {"along the hall", {{-9.0f, -15.9f}}, {7.0f, -14.2f}},
        {"towards the side branch's open edge", {{-4.0f, -17.0f}, {-1.0f, -21.0f}}, {4.0f, -21.0f}},
    };
    constexpr float kBefore = 0.25f;
    constexpr float kHitch = 1.5f;
    constexpr float kAfter = 0.25f;
    for (const HitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Walking straight on at 60 frames per second, and the same walk with the hitch.
        glm::vec2 straightOn;
        glm::vec2 start;
        for (bool hitch : {false, true}) {
            GameHarness h;
            h.frame();
            ASSERT_TRUE(h.walkRoute(c.approach));
            settle(h);
            start = flat(h.cubPosition());
            const float floorY = h.cubPosition().y;
            h.faceTowards(c.heading);
            h.keyEvent(GLFW_KEY_W, GLFW_PRESS);
            if (!hitch) {
                h.frames(framesFor(h, kBefore + kHitch + kAfter));
                straightOn = flat(h.cubPosition());
                continue;
            }
            h.frames(framesFor(h, kBefore));
            const glm::vec2 beforeHitch = flat(h.cubPosition());
            h.frameOf(kHitch);
            // The long frame moves the cub as far as a tenth of a second of walking, no further.
            EXPECT_LE(glm::length(flat(h.cubPosition()) - beforeHitch),
                      kMaxStepsPerFrame / 60.0f * 5.0f + 1e-3f);
            h.frames(framesFor(h, kAfter));
            h.keyEvent(GLFW_KEY_W, GLFW_RELEASE);
            settle(h);

            const glm::vec2 direction = glm::normalize(c.heading - start);
            const glm::vec2 travelled = flat(h.cubPosition()) - start;
            EXPECT_LE(glm::dot(travelled, direction),
                      glm::dot(straightOn - start, direction) + 1e-3f);
            EXPECT_GT(glm::dot(travelled, direction), 0.0f);
            // On the path: on the same floor, beside the straight line, still playing.
            EXPECT_NEAR(h.cubPosition().y, floorY, 0.2f);
            EXPECT_LT(std::abs(travelled.x * direction.y - travelled.y * direction.x), 0.1f);
            EXPECT_TRUE(h.game->player->grounded);
            EXPECT_EQ(h.status().outcome, Outcome::Playing);
            EXPECT_EQ(h.status().life, 100);
        }
    }
}

// F11 pressed while the cub walks: the cub stops where it stood and is drawn there, without a
// flicker between its last two steps, and a hitch flies the camera no further than a tenth of a
// second does.
TEST_F(FrameRates, TheFreeCameraLeavesTheCubStillAndAHitchFliesItATenthOfASecond) {
    for (float fps : kRates) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        GameHarness h;
        h.frameTime = 1.0f / fps;
        settle(h);
        h.keyEvent(GLFW_KEY_W, GLFW_PRESS);
        h.frames(framesFor(h, 0.5f));
        h.tap(GLFW_KEY_F11);
        ASSERT_TRUE(h.game->input.freeCamera);
        h.frames(std::max(1, framesFor(h, 1.0f / 30.0f))); // the walk's last step ends
        const glm::vec3 stood = h.cubPosition();
        int flickers = 0;
        for (int f = 0; f < framesFor(h, 0.5f); ++f) {
            h.frame();
            const glm::vec3 drawn(h.game->player->modelMatrix[3]);
            // A tenth of a millimetre is the blend's rounding; the flicker was up to 8 cm.
            const bool still = glm::length(drawn - stood) < 1e-4f && h.cubPosition() == stood;
            flickers += still ? 0 : 1;
        }
        EXPECT_EQ(flickers, 0) << "of " << framesFor(h, 0.5f) << " frames";

        const glm::vec3 eye = h.game->camera->position;
        h.frameOf(1.5f);
        const float flown = glm::length(h.game->camera->position - eye);
        EXPECT_NEAR(flown, kLongestCountedFrame * 5.0f, 1e-3f);
        EXPECT_EQ(h.cubPosition(), stood);
        h.keyEvent(GLFW_KEY_W, GLFW_RELEASE);
    }
}

TEST_F(FrameRates, MarkersAndFoodTurnThreeRadiansASecondAtEveryRate) {
    GameHarness h;
    h.game->input.showAll = true; // markers and food turn every frame
    for (float fps : kRates) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        const glm::mat4 food = h.level->foodMatrices[1];
        const glm::mat4 marker = h.level->markerMatrices[4];
        h.frameTime = 1.0f / fps;
        h.frames(framesFor(h, 1.0f));
        const glm::mat4 wantedFood = glm::rotate(food, 3.0f, glm::vec3(0.0f, 1.0f, 0.0f));
        const glm::mat4 wantedMarker =
            glm::rotate(marker, 3.0f, glm::normalize(glm::vec3(0.0f, 1.0f, 1.0f)));
        for (int col = 0; col < 4; ++col) {
            for (int row = 0; row < 4; ++row) {
                EXPECT_NEAR(h.level->foodMatrices[1][col][row], wantedFood[col][row], 1e-4f);
                EXPECT_NEAR(h.level->markerMatrices[4][col][row], wantedMarker[col][row], 1e-4f);
            }
        }
    }
}

glm::vec3 cowboyHurtBoxCentre(const GameHarness& h) {
    const btVector3& o = h.game->physx->movingHazardTrigger->getWorldTransform().getOrigin();
    return glm::vec3(o.x(), o.y(), o.z());
}

TEST_F(FrameRates, TheCowboyWalksTheSamePaceWithHisHurtBoxOnHimAtEveryRate) {
    GameHarness h;
    // Where he stands after three seconds at 60 frames per second: every rate must agree.
    std::optional<float> at60;
    const float oneStepOfWalk = Cowboy::kWalkSpeed * GameHarness::kStep;
    for (float fps : {60.0f, 20.0f, 30.0f, 144.0f, 240.0f, 500.0f, 1000.0f, 2000.0f}) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        h.tap(GLFW_KEY_F2); // he starts at home, on a fresh step clock
        h.frameTime = 1.0f / fps;
        float worst = 0.0f;
        for (int f = 0; f < framesFor(h, 3.0f); ++f) {
            h.frame();
            const glm::vec3 drawn(h.level->run.cowboyMatrix()[3]);
            const glm::vec3 box = cowboyHurtBoxCentre(h);
            // The box stands where his newest step put him; he is drawn at most one step behind.
            worst = std::max(worst, glm::length(glm::vec2(box.x - drawn.x, box.z - drawn.z)));
            EXPECT_NEAR(box.y, 12.0f, 1e-4f);
        }
        EXPECT_LE(worst, oneStepOfWalk + 1e-4f);
        const float x = h.level->run.cowboy.position.x;
        if (!at60) {
            at60 = x;
        }
        EXPECT_NEAR(x, *at60, oneStepOfWalk + 1e-4f);
        EXPECT_GE(x, Cowboy::kFarX - 1e-4f);
        EXPECT_LE(x, Cowboy::kHomeX + 1e-4f);
    }
}

TEST_F(FrameRates, BelowOneFramePerSecondTheCowboyWalksAsFarAsTheCub) {
    GameHarness h;
    h.frames(60);
    for (float seconds : {1.0f, 1.5f, 4.0f}) {
        SCOPED_TRACE(testing::Message() << seconds << " s frames");
        h.tap(GLFW_KEY_F2);
        h.frame();
        const float before = h.level->run.cowboy.position.x;
        h.frameOf(seconds);
        // The frame runs as many fixed steps as the cub gets, the most a frame may take.
        EXPECT_NEAR(before - h.level->run.cowboy.position.x,
                    kMaxStepsPerFrame * GameHarness::kStep * Cowboy::kWalkSpeed, 1e-4f);
        EXPECT_NEAR(cowboyHurtBoxCentre(h).x, h.level->run.cowboy.position.x, 1e-5f);
    }
}

} // namespace
