// The cub's capsule against small pieces of level: falling, slopes, walls, ledges and bodies.
#include "TestScene.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace {

// The cub walks along +x: W moves against forwardAxis.
void faceAlongX(Player& player) {
    // With forwardAxis at -x, W drives the cub along +x.
    player.forwardAxis = glm::vec3(-1.0f, 0.0f, 0.0f);
    player.rightAxis = glm::vec3(0.0f, 0.0f, -1.0f);
}

TEST(CapsuleController, FallsOneTwelfthPerFrameThenLandsOnGround) {
    TestWorld world;
    world.addLevel({floorModel()});
    world.placeCub({0.0f, 1.0f, 0.0f});
    HeldKeys none;
    float before = world.foot().y;
    int frames = 0;
    // The loop ends after 30 frames or at the first frame, after the first, on which the cub is
    // grounded; frames then counts the frames of falling.
    for (; frames < 30 && !(world.player.grounded && frames > 0); ++frames) {
        world.runFrames(1, none);
        const float after = world.foot().y;
        if (!world.player.grounded) {
            // Every airborne frame drops the foot by exactly 1/12, a fixed fall rate with no
            // acceleration.
            EXPECT_NEAR(before - after, 1.0f / 12.0f, 1e-4f) << "frame " << frames;
        }
        before = after;
    }
    EXPECT_TRUE(world.player.grounded);
    EXPECT_EQ(frames, 12); // 1 unit at 1/12 per frame
    EXPECT_NEAR(world.foot().y, 0.0f, 0.002f);
    // The player's position is held 0.1 above the foot.
    EXPECT_NEAR(world.player.position.y, world.foot().y + 0.1f, 1e-5f);

    // Sixty more idle frames check that standing on the floor keeps the foot at 0 with no drift.
    world.runFrames(60, none);
    EXPECT_TRUE(world.player.grounded);
    EXPECT_NEAR(world.foot().y, 0.0f, 0.002f) << "resting on the floor neither sinks nor floats";
}

struct ObstacleCase {
    const char* name;
    Model obstacle;
    bool passes;      // the cub gets past x = 1.5
    float footHeight; // where its feet end up (when it passes) or stay (when stopped)
};

// A negative footHeight marks the climbable ramp case, whose height is checked against the slope
// instead of a fixed value.
TEST(CapsuleController, ClimbsWhatIsLowOrGentleAndStopsAtWhatIsSteepOrHigh) {
    const ObstacleCase cases[] = {
        {"30 degree ramp", rampModel(1.0f, 30.0f, 4.0f), true, -1.0f},
        {"60 degree ramp", rampModel(1.0f, 60.0f, 4.0f), false, 0.0f},
        {"wall", boxModel({1.0f, 0.0f, -1.0f}, {1.2f, 2.0f, 1.0f}), false, 0.0f},
        {"5 mm step", boxModel({1.0f, 0.0f, -1.0f}, {4.0f, 0.005f, 1.0f}), true, 0.005f},
        {"30 mm step", boxModel({1.0f, 0.0f, -1.0f}, {4.0f, 0.03f, 1.0f}), false, 0.0f},
    };
    for (const ObstacleCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        world.addLevel({floorModel(), c.obstacle});
        world.placeCub({0.0f, 0.0f, 0.0f});
        faceAlongX(world.player);
        HeldKeys walk;
        walk.held = {GLFW_KEY_W};
        world.runFrames(30, walk); // 2.5 units of walking
        const glm::vec3 foot = world.foot();
        // Walking straight along +x never pushes the cub sideways in z.
        EXPECT_NEAR(foot.z, 0.0f, 1e-3f);
        if (c.passes) {
            EXPECT_GT(foot.x, 1.5f);
        } else {
            // A stopped cub must end between 0.85 and 0.96, close to but short of the obstacle's
            // base at x = 1.0.
            EXPECT_LT(foot.x, 0.96f) << "the rounded foot touches before the obstacle's base";
            EXPECT_GT(foot.x, 0.85f) << "walked up to the obstacle";
        }
        if (c.footHeight >= 0.0f) {
            EXPECT_NEAR(foot.y, c.footHeight, 0.003f);
        } else {
            // Up the 30 degree ramp: feet on its surface, well above the floor.
            EXPECT_GT(foot.y, 0.4f);
            // On the 30 degree ramp starting at x = 1, the foot height should be about (x - 1)·tan
            // 30°, within 0.06.
            EXPECT_NEAR(foot.y, (foot.x - 1.0f) * std::tan(glm::radians(30.0f)), 0.06f);
        }
        EXPECT_TRUE(world.player.grounded);
    }
}

TEST(CapsuleController, ReportsSidesAgainstAWallAndUpUnderACeiling) {
    TestWorld world;
    Mesh mesh;
    addBox(mesh, {1.0f, 0.0f, -1.0f}, {1.2f, 2.0f, 1.0f});   // wall
    addBox(mesh, {-3.0f, 0.6f, -1.0f}, {-2.0f, 0.7f, 1.0f}); // low ceiling
    world.addLevel({floorModel(), modelOf(mesh)});
    CapsuleController& controller = *world.physx.playerController;

    world.placeCub({0.8f, 0.0f, 0.0f});
    // One move into the wall while pressing down reports both Sides and Down at once.
    EXPECT_EQ(controller.move({0.2f, -0.08f, 0.0f}, 0.01f, 5.0f),
              ControllerCollisionFlag::Sides | ControllerCollisionFlag::Down);
    // The foot stays at least 0.1 short of the wall face at x = 1.0, the distance the capsule
    // reaches out past the foot.
    EXPECT_LT(controller.getFootPosition().x, 1.0 - 0.1);

    world.placeCub({-2.5f, 0.0f, 0.0f});
    // Rising 0.3 under the ceiling slab reports Up alone.
    EXPECT_EQ(controller.move({0.0f, 0.3f, 0.0f}, 0.01f, 5.0f), ControllerCollisionFlag::Up);
    // The capsule's top, taken as 0.501 above the foot, must stay under the ceiling's underside at
    // 0.6.
    EXPECT_LT(controller.getFootPosition().y + 0.501, 0.6);
}

TEST(CapsuleController, RecoversOutOfAWallItStartsIn) {
    TestWorld world;
    world.addLevel({floorModel(), boxModel({1.0f, 0.0f, -1.0f}, {3.0f, 2.0f, 1.0f})});
    world.placeCub({0.95f, 0.0f, 0.0f}); // capsule 5 cm deep in the wall
    // Even a small downward move is enough for the controller to push the capsule back out of the
    // wall.
    world.physx.playerController->move({0.0f, -0.05f, 0.0f}, 0.01f, 5.0f);
    EXPECT_LE(world.foot().x, 1.0f - 0.1f + 1e-3f);
    EXPECT_GT(world.foot().x, 0.85f);
}

TEST(CapsuleController, PushingABodySlowsTheCubByItsMassAndMovesLightOnes) {
    struct Case {
        float mass;
        float slowedSpeed;
    };
    // In both cases the slowed speed times the mass is 2.5: 1.25 × 2 and 0.5 × 5.
    for (const Case& c : {Case{2.0f, 1.25f}, Case{5.0f, 0.5f}}) {
        SCOPED_TRACE(c.mass);
        TestWorld world;
        world.addLevel({floorModel()});
        btRigidBody* box = world.physx.createMovableBody(
            boxModel({1.0f, 0.0f, -0.2f}, {1.4f, 0.4f, 0.2f}), c.mass);
        world.physx.applySpeedLimits({box});
        world.placeCub({0.0f, 0.0f, 0.0f});
        faceAlongX(world.player);
        HeldKeys walk;
        walk.held = {GLFW_KEY_W};
        int frames = 0;
        // The cub walks until the controller's speed leaves its full 5.0, with a limit of 60
        // frames.
        while (world.physx.playerSpeed == 5.0f && frames++ < 60) {
            world.runFrames(1, walk);
        }
        EXPECT_FLOAT_EQ(world.physx.playerSpeed, c.slowedSpeed);
        EXPECT_GT(world.foot().x, 0.4f) << "slowed only on reaching the box";

        world.runFrames(60, walk);
        // Row 0 of the pose's translation column is the box's x shift from where it was built, so
        // its near face is at 1.0 + boxX.
        const float boxX = world.physx.globalPose(box)[3][0];
        // Only the lighter box is required to move ahead of the cub.
        if (c.mass == 2.0f) {
            EXPECT_GT(boxX, 0.3f) << "the box moved ahead of the cub";
            EXPECT_LT(world.foot().x, 1.0f + boxX) << "the cub stays behind the box";
        }
        // The box is pushed straight, drifting less than 0.2 in z.
        EXPECT_LT(std::abs(world.physx.globalPose(box)[3][2]), 0.2f);
    }
}

} // namespace
