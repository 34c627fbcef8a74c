// The following camera: its vectors, mouse and scroll limits, eye placement and overlays.
#include "TestScene.h"

#include "physics/camera/Camera.h"
#include "render/Renderer.h"

#include <GLFW/glfw3.h>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Compares each axis on its own, so a failure names the component that is off and by how much.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Camera, StartsLookingDownAlongXAndHandsTheCubItsAxes) {
    Player player;
    Camera camera(player);
    // The starting view looks slightly downward, since front.y is negative, and mostly along +x.
    expectNear(camera.front, {0.9657f, -0.2588f, 0.0202f}, 1e-4f);
    expectNear(camera.right, glm::normalize(glm::cross(camera.front, {0, 1, 0})), 1e-6f);
    // The constructor hands its own right vector to the player unchanged.
    EXPECT_EQ(player.rightAxis, camera.right);
    // The cub's forward axis is the camera's front with its height dropped, negated and
    // renormalised, which is why W later walks against forwardAxis.
    expectNear(player.forwardAxis, glm::normalize(glm::vec3(-0.9657f, 0, -0.0202f)), 1e-4f);
}

TEST(Camera, PitchAndZoomStayWithinTheirLimits) {
    Player player;
    Camera camera(player);
    struct PitchCase {
        float yoffset;
        float pitch;
    };
    // Each yoffset is chosen so that, from a pitch of -31.7 and with a factor of 0.1, the raw
    // pitch would reach 95 or -120; both must be clamped to the ±89 limit.
    for (const PitchCase& c :
         {PitchCase{(95.0f + 31.7f) / 0.1f, 89.0f}, PitchCase{(-120.0f + 31.7f) / 0.1f, -89.0f}}) {
        camera.pitch = -31.7f;
        camera.processMouseMovement(0.0f, c.yoffset);
        EXPECT_FLOAT_EQ(camera.pitch, c.pitch);
    }
    struct ZoomCase {
        float zoom;
        float offset;
        float result;
    };
    // The cases show that zoom becomes zoom minus offset, clamped to [1, 45]: 45 - 50 = -5 gives
    // 1, 1 - (-3) = 4 stays 4, and 45 - (-5) = 50 gives 45.
    for (const ZoomCase& c : {ZoomCase{45, 50, 1}, ZoomCase{1, -3, 4}, ZoomCase{45, -5, 45}}) {
        camera.zoom = c.zoom;
        camera.scrollZoom(c.offset);
        EXPECT_FLOAT_EQ(camera.zoom, c.result);
    }
}

// The middle of the cub's body, where the arm hangs from and the view looks.
glm::vec3 cubMiddle(const Player& player) {
    // The lift of 0.08 is applied to drawnPosition, not to the physics position, so it follows
    // what is drawn.
    return player.drawnPosition + glm::vec3(0.0f, 0.08f, 0.0f);
}

TEST(Camera, TheEyeTrailsTheCubAndSwingsUpOverItWhenAWallStandsClose) {
    TestWorld world;
    world.addLevel({floorModel()});
    Camera camera(world.player);
    camera.physics = &world.physx;
    camera.pitch = 0.0f; // level view along +x
    camera.yaw = 0.0f;
    camera.updateVectors();
    world.placeCub({0.0f, 0.0f, 0.0f}); // the cub's own capsule never blocks the view
    const glm::vec3 middle = cubMiddle(world.player);

    // viewMatrix places the eye as a side effect; with nothing behind the cub, the full arm puts
    // it 3 units back along front.
    camera.viewMatrix();
    expectNear(camera.position, middle - glm::vec3(3.0f, 0.0f, 0.0f), 1e-4f);
    expectNear(camera.front, {1.0f, 0.0f, 0.0f}, 1e-5f);

    // A wall 2.5 behind: the eye stops in front of it, on the line of sight.
    world.addLevel({boxModel({-2.6f, 0.0f, -1.0f}, {-2.5f, 3.0f, 1.0f})});
    camera.viewMatrix();
    // The eye stops between 0.1 and 0.2 in front of the wall face at x = -2.5, never in it.
    EXPECT_GT(camera.position.x, -2.5f + 0.1f);
    EXPECT_LT(camera.position.x, -2.5f + 0.2f);
    // Only the arm's length changes here: the eye keeps the middle's height and depth, so it stays
    // on the line of sight.
    expectNear(camera.position, {camera.position.x, middle.y, middle.z}, 1e-4f);
    const glm::vec3 beforeWall = camera.position;
    // The hazard trigger sits between the cub and the eye, on the arm's path.
    world.physx.createTrigger({-1.0f, middle.y, 0.0f}, glm::vec3(0.2f), TriggerKind::Hazard);
    camera.viewMatrix();
    expectNear(camera.position, beforeWall, 1e-5f); // triggers do not block the view

    // Backed up to 0.8 from a wall: the arm would leave too little to read the cub by, so the
    // eye rises over the cub, stays in front of the wall and looks down at the cub.
    world.addLevel({boxModel({-0.9f, 0.0f, -1.0f}, {-0.8f, 3.5f, 1.0f})});
    const glm::mat4 view = camera.viewMatrix();
    EXPECT_GT(camera.position.x, -0.8f + 0.1f);
    // Even though the wall is only 0.8 away, the eye keeps at least the readable distance by
    // rising, not by shortening the arm.
    EXPECT_GE(glm::length(camera.position - middle), CameraArm::kReadableDistance - 1e-4f);
    EXPECT_GT(camera.position.y, middle.y + 1.0f);
    EXPECT_FALSE(camera.eyeInsideCub);
    EXPECT_EQ(camera.cubFade, 0.0f);
    // In view space the cub at x ≈ 0 and y ≈ 0 is centred, and a negative z puts it in front of
    // the eye.
    const glm::vec4 cubInView = view * glm::vec4(middle, 1.0f);
    EXPECT_NEAR(cubInView.x, 0.0f, 1e-3f);
    EXPECT_NEAR(cubInView.y, 0.0f, 1e-3f);
    EXPECT_LT(cubInView.z, 0.0f) << "the cub is ahead, in the middle of the view";
    // The cub still walks along the player's view, not the camera's tilted one.
    expectNear(world.player.forwardAxis, {-1.0f, 0.0f, 0.0f}, 1e-5f);
}

// The two rooms bracket the fade: at half size 0.3 the eye ends inside the cub and hides it fully,
// and at 0.7 the cub stays drawn but faded by at least 0.05.
TEST(Camera, BoxedInTheCubFadesAsTheEyeComesCloseAndHidesOnceTheEyeIsInIt) {
    struct Case {
        float halfSize; // of the room round the cub, walls, floor and ceiling
        bool hidden;
        float leastFade;
    };
    for (const Case& c : {Case{0.3f, true, 1.0f}, Case{0.7f, false, 0.05f}}) {
        TestWorld world;
        const float h = c.halfSize;
        // Six boxes enclose the cub: a floor slab just below y = 0, a ceiling at 2h, and four
        // walls at ±h that overlap at the corners, so no gap lets the arm out.
        world.addLevel({boxModel({-h - 0.1f, -0.1f, -h - 0.1f}, {h + 0.1f, 0.0f, h + 0.1f}),
                        boxModel({-h - 0.1f, 2 * h, -h - 0.1f}, {h + 0.1f, 2 * h + 0.1f, h + 0.1f}),
                        boxModel({-h - 0.1f, 0.0f, -h - 0.1f}, {-h, 2 * h, h + 0.1f}),
                        boxModel({h, 0.0f, -h - 0.1f}, {h + 0.1f, 2 * h, h + 0.1f}),
                        boxModel({-h, 0.0f, -h - 0.1f}, {h, 2 * h, -h}),
                        boxModel({-h, 0.0f, h}, {h, 2 * h, h + 0.1f})});
        world.placeCub({0.0f, 0.0f, 0.0f});
        Camera camera(world.player);
        camera.physics = &world.physx;
        camera.viewMatrix();
        EXPECT_EQ(camera.eyeInsideCub, c.hidden) << h;
        EXPECT_GE(camera.cubFade, c.leastFade) << h;
        // Whatever the case, the eye stays within the room, less than 2h from the cub's middle.
        EXPECT_LT(glm::length(camera.position - cubMiddle(world.player)), 2.0f * h) << h;
    }
}

TEST(Camera, LookingUpRestsTheEyeOnTheFloorAndTiltsTheViewUp) {
    TestWorld world;
    world.addLevel({floorModel()});
    Camera camera(world.player);
    camera.physics = &world.physx;
    world.placeCub({0.0f, 0.0f, 0.0f});
    const glm::vec3 middle = cubMiddle(world.player);
    camera.yaw = 0.0f;
    // The pitches run up to 89, the clamp limit, so the steepest allowed upward look is covered.
    for (const float pitch : {10.0f, 30.0f, 60.0f, 89.0f}) {
        camera.pitch = pitch;
        camera.updateVectors();
        const glm::mat4 view = camera.viewMatrix();
        // Low, above the floor, at a readable distance behind the cub.
        EXPECT_LT(camera.position.y, middle.y + 0.1f) << pitch;
        EXPECT_GT(camera.position.y, 0.0f + 0.1f) << pitch;
        EXPECT_GE(glm::length(camera.position - middle), CameraArm::kReadableDistance) << pitch;
        EXPECT_GT(camera.front.y, 0.0f) << pitch << ": the view tilts up";
        // A 1600 by 900 projection gives clip coordinates, in which |y| < w means inside the
        // picture vertically and negative y means below its centre.
        const glm::vec4 clip =
            cameraProjection(camera.zoom, 1600, 900) * view * glm::vec4(middle, 1.0f);
        EXPECT_LT(std::abs(clip.y), clip.w) << pitch << ": the cub stays in the picture";
        EXPECT_LT(clip.y, 0.0f) << pitch << ": below the middle of the picture";
    }
}

TEST(Camera, TheLifeBarHangsLeftOfTheLineOfSightAndShrinksWithLife) {
    Player player;
    Camera camera(player);
    camera.position = glm::vec3(1.0f, 2.0f, 3.0f);
    // Because right is cross(front, worldUp), cross(front, right) points opposite the camera's up,
    // so the base lies 0.038 below the line of sight and just past 0.1 ahead of the eye.
    const glm::vec3 base =
        camera.position + 0.10001f * camera.front + 0.038f * glm::cross(camera.front, camera.right);
    struct Case {
        float fraction;
        float offset;
        float zScale;
    };
    // From full to empty life the bar's z scale goes from 0.01 to 0 while its leftward offset
    // grows from 0.06 to 0.0712; its x scale stays 0.01.
    for (const Case& c : {Case{1.0f, 0.06f, 0.01f}, Case{0.0f, 0.0712f, 0.0f}}) {
        const glm::mat4 m = camera.lifeBarMatrix(c.fraction);
        // Column 3 holds the translation, and the lengths of columns 0 and 2 are the x and z
        // scales.
        expectNear(glm::vec3(m[3]), base - c.offset * camera.right, 1e-6f);
        EXPECT_NEAR(glm::length(glm::vec3(m[0])), 0.01f, 1e-6f);
        EXPECT_NEAR(glm::length(glm::vec3(m[2])), c.zScale, 1e-6f);
    }
    // Looking level, the bar stays a real matrix whatever the heading.
    camera.pitch = 0.0f;
    // With a level pitch and several headings, every matrix entry must stay finite.
    for (const float yaw : {1.2f, 45.0f, 100.0f, 135.0f}) {
        camera.yaw = yaw;
        camera.updateVectors();
        const glm::mat4 m = camera.lifeBarMatrix(1.0f);
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                EXPECT_TRUE(std::isfinite(m[column][row])) << yaw;
            }
        }
    }
}

TEST(Camera, OverlayViewsPutTheEyeBeforeTheBoardsAndResetFollows) {
    Player player;
    Camera camera(player);
    camera.showGameOverView();
    camera.viewMatrix();
    // The game-over and win eyes differ only in z, -10 against 0.
    expectNear(camera.position, {-6.0f, -10.0f, -10.0f}, 1e-6f);
    camera.showWinView();
    camera.viewMatrix();
    expectNear(camera.position, {-6.0f, -10.0f, 0.0f}, 1e-6f);

    camera.resetFollowView();
    EXPECT_FALSE(camera.overlayView);
    // Resetting restores the starting front and clears overlayView, so the next viewMatrix follows
    // the cub again.
    expectNear(camera.front, {0.9657f, -0.2588f, 0.0202f}, 1e-4f);
    camera.viewMatrix();
    // The eye is back on the full 3-unit arm behind the cub's middle.
    expectNear(camera.position, cubMiddle(player) - 3.0f * camera.front, 1e-5f);
}

TEST(Camera, FlyingMovesTheEyeNotTheCub) {
    TestWorld world;
    Camera camera(world.player);
    camera.physics = &world.physx;
    const glm::dvec3 cub = world.physx.playerController->getPosition();
    HeldKeys up;
    up.held = {GLFW_KEY_SPACE};
    camera.position = glm::vec3(0.0f);
    camera.flyStep(up, 0.1f);
    // Space held for 0.1 s lifts the eye by 0.5, a rate of 5 units per second.
    expectNear(camera.position, {0.0f, 0.5f, 0.0f}, 1e-6f);
    // flyStep leaves both the controller's position and the player's flyMode untouched; only the
    // eye moves.
    EXPECT_EQ(world.physx.playerController->getPosition(), cub);
    EXPECT_FALSE(world.player.flyMode);
    camera.viewMatrix();
    expectNear(camera.position, {0.0f, 0.5f, 0.0f}, 1e-6f); // free look keeps the eye
}

} // namespace
