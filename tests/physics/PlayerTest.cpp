// The cub's keys: camera-relative walking, the held-Space jump, and respawning.
#include "TestScene.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <map>
#include <utility>

namespace {

class PlayerOnFloor : public ::testing::Test {
protected:
    void SetUp() override {
        world.addLevel({floorModel()});
        world.placeCub({0.0f, 0.0f, 0.0f});
        world.runFrames(2, none); // settle on the floor
        ASSERT_TRUE(world.player.grounded);
    }

    TestWorld world;
    HeldKeys none;
};

TEST_F(PlayerOnFloor, ForwardAndSideTogetherMoveOnlySideways) {
    HeldKeys keys;
    keys.held = {GLFW_KEY_W, GLFW_KEY_D};
    world.runFrames(12, keys);
    EXPECT_NEAR(world.player.position.x, 12 * 5.0f / 60.0f, 1e-3f); // rightAxis is +x
    EXPECT_NEAR(world.player.position.z, 0.0f, 1e-4f);
}

TEST_F(PlayerOnFloor, HeldSpaceRisesOneUnitThenFallsAndDoesNotJumpAgain) {
    const float base = world.player.position.y;
    HeldKeys space;
    space.held = {GLFW_KEY_SPACE};
    float peak = base;
    int airborne = 0;
    for (int i = 0; i < 90; ++i) {
        world.runFrames(1, space);
        peak = std::max(peak, world.player.position.y);
        airborne += world.player.grounded ? 0 : 1;
    }
    // Rises at 6.25 per second until exactly 1 unit up, then falls at 5 per second back to the
    // floor.
    EXPECT_NEAR(peak - base, 1.0f, 1e-4f);
    EXPECT_TRUE(world.player.grounded);
    EXPECT_NEAR(world.player.position.y, base, 0.002f);
    EXPECT_NEAR(airborne, 10 + 12, 2); // ten frames up, about twelve down

    // Still holding Space on the floor: no second jump.
    world.runFrames(90, space);
    EXPECT_NEAR(world.player.position.y, base, 0.002f);
}

const float kFrameRates[] = {20.0f, 30.0f, 60.0f, 144.0f, 240.0f, 500.0f, 1000.0f, 2000.0f};

TEST_F(PlayerOnFloor, AHeldJumpTopsOutExactlyOneUnitUpAtEveryFrameRate) {
    for (float fps : kFrameRates) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        world.placeCub({0.0f, 0.0f, 0.0f});
        world.runFrames(static_cast<int>(fps), none, 1.0f / fps); // down, and a second since
        ASSERT_TRUE(world.player.grounded);
        HeldKeys space;
        space.held = {GLFW_KEY_SPACE};
        // The top may come between two frames: watch the cub before each of its moves too.
        float peak = world.player.position.y;
        space.whenRead = [&] { peak = std::max(peak, world.player.position.y); };
        float seconds = 0.0f;
        bool left = false;
        for (; seconds < 2.0f && !(left && world.player.grounded); seconds += 1.0f / fps) {
            world.runFrames(1, space, 1.0f / fps);
            peak = std::max(peak, world.player.position.y);
            left = left || !world.player.grounded;
        }
        // Measured from where the cub stood when Space was last up.
        EXPECT_NEAR(peak - world.player.jumpBaseHeight, 1.0f, 1e-4f);
        // 0.16 s up at 6.25 per second and 0.2 s down at 5, seen to the frame; a press made
        // between steps is taken at the next one.
        EXPECT_NEAR(seconds, 0.36f, 0.01f + 1.0f / fps + world.physx.stepSize);
        world.runFrames(static_cast<int>(fps), none, 1.0f / fps);
    }
}

TEST_F(PlayerOnFloor, WalksFiveUnitsASecondAtEveryFrameRate) {
    HeldKeys walk;
    walk.held = {GLFW_KEY_D};
    for (float fps : kFrameRates) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        world.placeCub({0.0f, 0.0f, 0.0f});
        world.runFrames(2, none);
        world.runFrames(static_cast<int>(fps), walk, 1.0f / fps);
        // Every rate runs the same 60 steps of 1/60 s in the second, each 8.3 cm of walk.
        EXPECT_NEAR(world.player.position.x, 5.0f, 0.011f);
        EXPECT_NEAR(world.foot().y, 0.0f, 0.011f);
    }
}

// Touching a mass-5 rock slows the cub to 5 / (5 + 5) = 0.5 units a second for two seconds: 8 mm
// a step, short of the controller's least slide of 1 cm. The short slides add up until one is long
// enough to make, so the cub still shoves the rock along, the same at every frame rate.
TEST(PlayerPushing, AHeavyRockPushedAtHalfAUnitASecondStillMoves) {
    HeldKeys push;
    push.held = {GLFW_KEY_D}; // along +x
    // How far the cub and the rock go in the second after they touch.
    std::map<float, std::pair<float, float>> moved;
    for (float fps : kFrameRates) {
        SCOPED_TRACE(testing::Message() << fps << " fps");
        TestWorld world;
        world.addLevel({floorModel()});
        btRigidBody* rock =
            world.physx.createMovableBody(boxModel({0.4f, 0.0f, -0.3f}, {1.0f, 0.6f, 0.3f}), 5.0f);
        ASSERT_NE(rock, nullptr);
        world.placeCub({0.0f, 0.0f, 0.0f});
        world.runFrames(2, HeldKeys());
        for (int f = 0; f < static_cast<int>(fps) && world.physx.playerSpeed == 5.0f; ++f) {
            world.runFrames(1, push, 1.0f / fps);
        }
        ASSERT_FLOAT_EQ(world.physx.playerSpeed, 0.5f) << "the cub never reached the rock";
        const float cubBefore = world.player.position.x;
        const float rockBefore = world.physx.globalPose(rock)[3][0];
        world.runFrames(static_cast<int>(fps), push, 1.0f / fps); // within the two slow seconds
        ASSERT_FLOAT_EQ(world.physx.playerSpeed, 0.5f);
        moved[fps] = {world.player.position.x - cubBefore,
                      world.physx.globalPose(rock)[3][0] - rockBefore};
    }
    const auto [cub, rock] = moved.at(60.0f);
    // Slower than 0.5 a second, as the rock slows between shoves, but well on its way.
    EXPECT_GT(cub, 0.25f);
    EXPECT_LT(cub, 0.51f);
    EXPECT_GT(rock, 0.2f);
    for (const auto& [fps, m] : moved) {
        EXPECT_NEAR(m.first, cub, 0.02f * cub) << fps << " fps";
        EXPECT_NEAR(m.second, rock, 0.02f * rock) << fps << " fps";
    }
}

TEST_F(PlayerOnFloor, TwoPressesWithinASecondStartOneJump) {
    HeldKeys space;
    space.held = {GLFW_KEY_SPACE};
    const float base = world.player.position.y;
    const float firstStart = world.time + 1.0f / 60.0f;
    world.runFrames(1, space); // a tap: one frame of rise, then a fall back to the floor
    EXPECT_GT(world.player.position.y, base + 0.1f);
    EXPECT_FLOAT_EQ(world.player.jumpStartTime, firstStart);
    world.runFrames(47, none); // 0.8 s after the first press
    ASSERT_TRUE(world.player.grounded);
    ASSERT_FALSE(world.player.jumping);

    world.runFrames(1, space);
    EXPECT_NEAR(world.player.position.y, base, 0.002f) << "too soon for a second jump";
    EXPECT_FLOAT_EQ(world.player.jumpStartTime, firstStart);

    world.runFrames(1, none);
    world.time += 0.3f; // more than a second since the first jump began
    world.runFrames(1, space);
    EXPECT_GT(world.player.position.y, base + 0.1f);
}

TEST_F(PlayerOnFloor, RespawnPutsTheCapsuleBackAndLaysItsShapeAfresh) {
    HeldKeys walk;
    walk.held = {GLFW_KEY_W};
    world.runFrames(5, walk);
    world.player.forwardAxis = glm::normalize(glm::vec3(1.0f, 0.0f, 1.0f)); // turned by the mouse
    world.runFrames(5, walk);

    world.player.respawn();
    EXPECT_EQ(world.player.position, world.player.startPosition);
    EXPECT_EQ(world.physx.playerController->getPosition(), glm::dvec3(world.player.startPosition));
    EXPECT_FALSE(world.player.shapeOriented);
    EXPECT_FLOAT_EQ(world.player.lastMoveTime, -1.0f);
    EXPECT_FLOAT_EQ(world.player.jumpStartTime, 0.0f);

    world.player.updateTransform();
    glm::quat rotation;
    glm::vec3 offset;
    world.physx.playerController->getShapeLocalPose(rotation, offset);
    // Facing +z again: a quarter turn about -x, not the earlier shape turned further.
    const float s = std::sin(0.7854f);
    EXPECT_NEAR(rotation.x, -s, 1e-5f);
    EXPECT_NEAR(rotation.y, 0.0f, 1e-5f);
    EXPECT_NEAR(rotation.z, 0.0f, 1e-5f);
    EXPECT_NEAR(rotation.w, std::cos(0.7854f), 1e-5f);
    EXPECT_NEAR(glm::length(offset), 0.0f, 1e-6f);
}

TEST_F(PlayerOnFloor, TurningTheCubTurnsItsLaidShapeWithIt) {
    world.player.updateTransform(); // lays the shape along +z
    world.player.forwardAxis = glm::vec3(1.0f, 0.0f, 0.0f);
    world.player.updateTransform(); // a quarter turn to +x
    glm::quat rotation;
    glm::vec3 offset;
    world.physx.playerController->getShapeLocalPose(rotation, offset);
    // The capsule's long axis (local y) lies along the walk, opposite the facing vector.
    const glm::vec3 axis = rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(std::abs(axis.x), 1.0f, 1e-4f);
    EXPECT_NEAR(axis.y, 0.0f, 1e-4f);
}

TEST_F(PlayerOnFloor, StandingStillRestoresFullSpeed) {
    world.physx.playerSpeed = 0.5f;
    world.physx.lastContactTime = world.time;
    world.runFrames(1, none);
    EXPECT_FLOAT_EQ(world.physx.playerSpeed, 5.0f);
}

} // namespace
