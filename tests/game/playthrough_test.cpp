// Playing the real level as a player would: keys and mouse through the game's own handlers, real
// physics, real models and sounds, frames on a fixed 60 Hz step.
#include "app/LevelLayout.h"
#include "physics/Physx.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"
#include "support/GameHarness.h"
#include "support/GlContext.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

class Playthrough : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        harness = std::make_unique<GameHarness>();
        harness->frame(); // the cub drops onto the floor by the spawn point
    }
    std::unique_ptr<GameHarness> harness;
};

// From the spawn point to the mother: the shipped demo plays it (demo_test.cpp).

TEST_F(Playthrough, TwoHazardsLoseTheGame) {
    GameHarness& h = *harness;
    // Straight through hazard 0 (entering and leaving within a second costs 60 once) ...
    const std::vector<glm::vec2> hall = {{-4.0f, -15.0f}, {-2.077f, -13.686f}, {-0.6f, -13.5f}};
    ASSERT_TRUE(h.walkRoute(hall));
    EXPECT_EQ(h.status().life, 40);
    EXPECT_EQ(h.status().outcome, Outcome::Playing);
    // ... and on into hazard 1.
    h.walkRoute(std::vector<glm::vec2>{{0.80503f, -13.148f}});
    h.frame();
    EXPECT_EQ(h.status().life, 0);
    EXPECT_EQ(h.status().outcome, Outcome::Lost);
    EXPECT_TRUE(h.status().frozen);
    EXPECT_EQ(h.game->camera->position, glm::vec3(-6.0f, -10.0f, -10.0f));
    EXPECT_TRUE(h.level->sounds.lose.playing());
    EXPECT_EQ(h.status().lossCause, LossCause::Hazard);
}

TEST_F(Playthrough, WalkingOffAnEdgeLosesWithLifeUnchanged) {
    GameHarness& h = *harness;
    h.walkRoute("fall");
    for (int i = 0; i < 600 && h.status().outcome == Outcome::Playing; ++i) {
        h.keyEvent(GLFW_KEY_W, GLFW_PRESS);
        h.frame();
    }
    EXPECT_LT(h.cubPosition().y, kFallHeight);
    EXPECT_EQ(h.status().outcome, Outcome::Lost);
    EXPECT_EQ(h.status().life, 100);
    EXPECT_TRUE(h.status().frozen);
    EXPECT_EQ(h.status().lossCause, LossCause::Fell);
    EXPECT_FALSE(h.level->sounds.cues.playing()); // a fall costs no life: no hurt sound
}

// Down the side branch, straight through hazard 12 (costs 60 once), on to food 0.
const std::vector<glm::vec2> kThroughHazardToFood = {{-6.5f, -16.0f},      {-6.0f, -20.0f},
                                                     {-4.4982f, -21.777f}, {-5.5f, -23.0f},
                                                     {-6.0f, -24.0f},      {-6.67638f, -28.739f}};
const std::vector<glm::vec2> kToFood = {{-6.5f, -16.0f}, {-6.0f, -20.0f}, {-6.67638f, -28.739f}};
const std::vector<glm::vec2> kOutOfFood = {{-6.0f, -25.0f}};

TEST_F(Playthrough, FoodFeedsBelowFullLifeAndIsHiddenAfterALaterReport) {
    GameHarness& h = *harness;
    const glm::vec3 food0 = level::kFoodPositions[0];
    ASSERT_TRUE(h.walkRoute(kThroughHazardToFood));
    EXPECT_EQ(h.status().life, 70);
    EXPECT_FALSE(h.game->physx->isEatenFoodPosition(food0)); // still drawn while the cub eats

    h.frames(90); // a second and a half inside
    ASSERT_TRUE(h.walkRoute(kOutOfFood));
    h.frames(5);
    EXPECT_EQ(h.status().life, 70);
    EXPECT_TRUE(h.game->physx->isEatenFoodPosition(food0));
    EXPECT_FALSE(h.game->physx->isEatenFoodPosition(level::kFoodPositions[1]));
}

TEST_F(Playthrough, FoodAtFullLifeStaysForLater) {
    GameHarness& h = *harness;
    ASSERT_TRUE(h.walkRoute(kToFood));
    h.frames(90);
    ASSERT_TRUE(h.walkRoute(kOutOfFood));
    h.frames(5);
    EXPECT_EQ(h.status().life, 100);
    EXPECT_FALSE(h.game->physx->isEatenFoodPosition(level::kFoodPositions[0]));
    EXPECT_TRUE(h.game->physx->eatenFood.empty());
}

TEST_F(Playthrough, TheCowboyCosts90WhenHeCatchesTheCubAndNotAgainWithinTwoSeconds) {
    GameHarness& h = *harness;
    ASSERT_TRUE(h.walkRoute("cowboy"));
    int caughtAt = -1;
    for (int f = 0; f < 600 && caughtAt < 0; ++f) {
        h.frame();
        if (h.status().life < 100) {
            caughtAt = f;
        }
    }
    ASSERT_GE(caughtAt, 0) << "the cowboy never reached the cub";
    EXPECT_EQ(h.status().life, 10);
    EXPECT_TRUE(h.level->sounds.cues.playing());
    EXPECT_GT(h.level->run.lifeFeedback.flash, 0.5f);
    h.frames(110); // just under two seconds, standing on his beat
    EXPECT_EQ(h.status().life, 10);
    EXPECT_EQ(h.status().outcome, Outcome::Playing);
}

TEST_F(Playthrough, CaughtByTheCowboyAtLowLifeTheBoardBlamesHim) {
    GameHarness& h = *harness;
    h.status().life = 80;
    h.frame();
    h.walkRoute("cowboy"); // he may catch the cub before it gets there
    for (int f = 0; f < 600 && h.status().outcome == Outcome::Playing; ++f) {
        h.frame();
    }
    EXPECT_EQ(h.status().outcome, Outcome::Lost);
    EXPECT_EQ(h.status().life, 0);
    EXPECT_EQ(h.status().lossCause, LossCause::Cowboy);
}

TEST_F(Playthrough, PushingARockSlowsTheCubByItsMass) {
    GameHarness& h = *harness;
    ASSERT_TRUE(
        h.walkRoute(std::vector<glm::vec2>{{-6.5f, -16.0f}, {-6.0f, -20.0f}, {-5.6f, -23.5f}}));
    const glm::mat4 before = h.game->physx->globalPose(h.game->dynamicBodies[0]);
    float slowest = h.game->physx->playerSpeed;
    h.keyEvent(GLFW_KEY_W, GLFW_PRESS);
    for (int f = 0; f < 90; ++f) {
        h.faceTowards({-5.2f, -26.0f}); // smallRock01, mass 2
        h.frame();
        slowest = std::min(slowest, h.game->physx->playerSpeed);
    }
    h.keyEvent(GLFW_KEY_W, GLFW_RELEASE);
    EXPECT_FLOAT_EQ(slowest, 1.25f); // 5 / (2 x 2)
    const glm::mat4 after = h.game->physx->globalPose(h.game->dynamicBodies[0]);
    EXPECT_GT(glm::length(glm::vec3(after[3]) - glm::vec3(before[3])), 0.02f);
    // Standing still gives the cub its speed back at once.
    h.frame();
    EXPECT_EQ(h.game->physx->playerSpeed, 5.0f);
}

TEST_F(Playthrough, PauseFreezesCubBodiesCharactersAndCowboy) {
    GameHarness& h = *harness;
    h.frames(30);
    h.tap(GLFW_KEY_2);
    ASSERT_TRUE(h.status().frozen);
    const glm::vec3 cub = h.cubPosition();
    const glm::mat4 cowboy = h.level->run.cowboy.matrix;
    const glm::mat4 box = h.game->physx->globalPose(h.game->dynamicBodies[3]);
    // The pose a drawn frame would show now, and after the paused frames.
    AnimatedModel& bear = h.level->models.bear;
    const auto heldPose = [&bear] {
        bear.settlePose();
        std::vector<aiMatrix4x4> pose;
        for (const BoneRecord& bone : bear.bones) {
            pose.push_back(bone.final);
        }
        return pose;
    };
    const std::vector<aiMatrix4x4> bearPose = heldPose();
    const glm::mat4 food = h.level->foodMatrices[0];
    h.keyEvent(GLFW_KEY_W, GLFW_PRESS);
    h.frames(60);
    h.keyEvent(GLFW_KEY_W, GLFW_RELEASE);
    EXPECT_EQ(h.cubPosition(), cub);
    EXPECT_EQ(h.level->run.cowboy.matrix, cowboy);
    EXPECT_EQ(h.game->physx->globalPose(h.game->dynamicBodies[3]), box);
    EXPECT_EQ(heldPose(), bearPose);
    EXPECT_EQ(h.level->foodMatrices[0], food);
    EXPECT_TRUE(h.level->sounds.music.playing()); // the music goes on

    h.tap(GLFW_KEY_2);
    h.frames(30);
    EXPECT_NE(h.level->run.cowboy.matrix, cowboy);
    EXPECT_NE(h.level->foodMatrices[0], food);
    EXPECT_NE(heldPose(), bearPose);
}

TEST_F(Playthrough, RestartPutsBackWhatAGameChanges) {
    GameHarness& h = *harness;
    GameStatus* firstStatus = &h.status();
    ASSERT_TRUE(h.walkRoute(kThroughHazardToFood));
    h.frames(90);
    ASSERT_TRUE(h.walkRoute(kOutOfFood));
    h.frames(5);
    ASSERT_EQ(h.status().life, 70);
    ASSERT_TRUE(h.game->physx->isEatenFoodPosition(level::kFoodPositions[0]));
    h.tap(GLFW_KEY_M); // muted: survives the restart
    h.game->input.options.masterVolume = 0.3f;

    h.tap(GLFW_KEY_F2);
    h.frame();
    EXPECT_NE(&h.status(), firstStatus);
    EXPECT_EQ(h.status().life, 100);
    EXPECT_EQ(h.status().outcome, Outcome::Playing);
    EXPECT_FALSE(h.game->input.restartRequested);
    EXPECT_FALSE(h.game->physx->isEatenFoodPosition(level::kFoodPositions[0]));
    EXPECT_NEAR(h.cubPosition().x, -9.26916f, 0.01f);
    EXPECT_NEAR(h.cubPosition().z, -15.9479f, 0.01f);
    EXPECT_EQ(h.game->camera->yaw, 1.2f);
    EXPECT_TRUE(h.game->input.options.muted);
    EXPECT_EQ(h.game->input.options.masterVolume, 0.3f);
    EXPECT_EQ(h.game->physx->status, &h.status());
    // Full life again is a new game, not a meal: no glow, no trail, no lost-game reason.
    EXPECT_EQ(h.level->run.lifeFeedback.glow, 0.0f);
    EXPECT_EQ(h.level->run.lifeFeedback.trail, 1.0f);
    EXPECT_EQ(h.status().lossCause, LossCause::None);
}

TEST_F(Playthrough, ACubBelowTheLevelLosesEvenWhilePaused) {
    GameHarness& h = *harness;
    h.frames(30);
    h.tap(GLFW_KEY_2);
    h.frame();
    ASSERT_TRUE(h.status().frozen);
    ASSERT_EQ(h.status().outcome, Outcome::Playing);
    // Nothing moves the cub while paused: put it below the level by hand.
    const glm::vec3 below(h.cubPosition().x, kFallHeight - 0.5f, h.cubPosition().z);
    h.game->physx->playerController->setPosition(glm::dvec3(below));
    h.game->player->position = below;
    h.frame();
    EXPECT_EQ(h.status().outcome, Outcome::Lost);
    EXPECT_EQ(h.status().life, 100);
    EXPECT_TRUE(h.game->camera->overlayView);
}

TEST_F(Playthrough, EnterAfterAFallRestartsWithBodiesAndCowboyBackInPlace) {
    GameHarness& h = *harness;
    h.frames(120); // the cowboy is under way, the crates settle
    h.walkRoute("fall");
    for (int i = 0; i < 600 && h.status().outcome == Outcome::Playing; ++i) {
        h.frame();
    }
    ASSERT_EQ(h.status().outcome, Outcome::Lost);
    h.frame();
    ASSERT_TRUE(h.status().frozen);
    ASSERT_FALSE(h.level->sounds.music.playing());

    h.tap(GLFW_KEY_ENTER);
    h.frame();
    EXPECT_EQ(h.status().outcome, Outcome::Playing);
    EXPECT_FALSE(h.status().frozen);
    EXPECT_GT(h.cubPosition().y, 11.0f);
    EXPECT_TRUE(h.level->sounds.music.playing()); // back, though it was never muted
    EXPECT_NEAR(h.level->run.cowboy.position.x,
                Cowboy::kHomeX - Cowboy::kWalkSpeed * GameHarness::kStep, 1e-5f);
    EXPECT_FALSE(h.level->run.cowboy.returning);
    EXPECT_FALSE(h.game->camera->overlayView);
    // The crates were built where they stand: after the reset they are within a step of there.
    for (size_t i = 3; i < 7; ++i) {
        const glm::vec3 offset(h.game->physx->globalPose(h.game->dynamicBodies[i])[3]);
        EXPECT_LT(glm::length(offset), 0.05f) << i;
    }

    // The new game ends as the first one did, and the loss is shown again.
    h.walkRoute("fall");
    for (int i = 0; i < 600 && h.status().outcome == Outcome::Playing; ++i) {
        h.frame();
    }
    ASSERT_EQ(h.status().outcome, Outcome::Lost);
    EXPECT_TRUE(h.status().frozen);
    h.frame();
    EXPECT_TRUE(h.game->camera->overlayView);
    EXPECT_EQ(h.game->camera->position, glm::vec3(-6.0f, -10.0f, -10.0f));
    EXPECT_FALSE(h.level->sounds.music.playing());
}

} // namespace
