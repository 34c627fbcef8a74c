// Culling boxes against the camera's view volume, and the camera projection it is built from.
#include "render/Frustum.h"
#include "model/Model.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"
#include "render/Renderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {
// Eye at the origin looking down -z, 90 degrees square: the side planes are x = +-(-z).
struct Scene {
    Scene() : camera(player) {
        camera.freeLook = true;
        camera.position = glm::vec3(0.0f);
        camera.front = glm::vec3(0.0f, 0.0f, -1.0f);
        camera.zoom = 90.0f;
        renderer.attach(camera, 100, 100);
        renderer.updateMatrices(glm::vec3(0.1f));
    }
    Player player;
    Camera camera;
    Renderer renderer;
};

Model boxModel(const glm::vec3& min, const glm::vec3& max) {
    Model model;
    model.boundsMin = min;
    model.boundsMax = max;
    return model;
}
} // namespace

TEST(Frustum, BoxesAgainstTheViewVolume) {
    struct Case {
        const char* what;
        glm::vec3 min, max;
        glm::mat4 placement;
        bool visible;
    };
    const glm::mat4 id(1.0f);
    const Case cases[] = {
        {"in front", {-1, -1, -6}, {1, 1, -4}, id, true},
        {"wholly behind the camera", {-1, -1, 2}, {1, 1, 4}, id, false},
        {"beyond the far plane", {-1, -1, -140}, {1, 1, -120}, id, false},
        {"far off to the right", {30, -1, -6}, {32, 1, -4}, id, false},
        {"straddling the left plane", {-8, -1, -6}, {-5, 1, -4}, id, true},
        {"straddling the near plane", {-1, -1, -1}, {1, 1, 1}, id, true},
        // Touches x = -z exactly with its face x = 5 at z = -5 ... the corner (5, *, -5) is 0.
        {"touching the right plane at a face", {5, -1, -7}, {7, 1, -5}, id, true},
        // Outside both the right and the top plane, but each of them alone has a corner inside.
        {"missing only diagonally", {5.5f, 5.5f, -6}, {7, 7, -5}, id, true},
        {"moved out by its placement",
         {-1, -1, -6},
         {1, 1, -4},
         glm::translate(id, glm::vec3(0, 0, 20)),
         false},
        {"moved in by its placement",
         {-1, -1, 4},
         {1, 1, 6},
         glm::translate(id, glm::vec3(0, 0, -10)),
         true},
    };
    for (const Case& c : cases) {
        Scene scene;
        EXPECT_EQ(scene.renderer.isVisible(boxModel(c.min, c.max), c.placement, false), c.visible)
            << c.what;
    }
}

TEST(Frustum, CullingOffSaysVisibleAndLeavesThePlanesAlone) {
    Scene scene;
    const Model behind = boxModel({-1, -1, 2}, {1, 1, 4});
    EXPECT_FALSE(scene.renderer.isVisible(behind, glm::mat4(1.0f), false));
    const auto planes = scene.renderer.frustum.planes;
    scene.renderer.updateMatrices(glm::vec3(0.1f));
    EXPECT_TRUE(scene.renderer.isVisible(behind, glm::translate(glm::mat4(1.0f), {9, 9, 9}), true));
    EXPECT_EQ(scene.renderer.frustum.planes, planes);
}

TEST(Frustum, PlanesAreNormalisedInTheirFixedOrder) {
    Frustum frustum;
    frustum.extractPlanes(glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 10.0f));
    const float s = 1.0f / std::sqrt(2.0f);
    // right, left, bottom, top: x = -z style planes through the eye, pointing inwards.
    EXPECT_NEAR(frustum.planes[0].x, -s, 1e-6f);
    EXPECT_NEAR(frustum.planes[0].z, -s, 1e-6f);
    EXPECT_NEAR(frustum.planes[1].x, s, 1e-6f);
    EXPECT_NEAR(frustum.planes[2].y, s, 1e-6f);
    EXPECT_NEAR(frustum.planes[3].y, -s, 1e-6f);
    // far: z = -10 facing +z; near: z = -1 facing -z.
    EXPECT_NEAR(frustum.planes[4].z, 1.0f, 1e-6f);
    EXPECT_NEAR(frustum.planes[4].w, 10.0f, 1e-4f);
    EXPECT_NEAR(frustum.planes[5].z, -1.0f, 1e-6f);
    EXPECT_NEAR(frustum.planes[5].w, -1.0f, 1e-5f);
}

TEST(CameraProjection, FollowsZoomAndAspectWithoutClamping) {
    const glm::mat4 wide = cameraProjection(45.0f, 1600, 900);
    EXPECT_FLOAT_EQ(wide[2][2], -1.002002f);
    EXPECT_FLOAT_EQ(wide[2][3], -1.0f);
    EXPECT_FLOAT_EQ(wide[3][2], -0.2002002f);
    EXPECT_FLOAT_EQ(wide[3][3], 0.0f);
    EXPECT_FLOAT_EQ(wide[1][1] / wide[0][0], 1600.0f / 900.0f);
    // Taller than wide: aspect below 1, taken as it is.
    const glm::mat4 tall = cameraProjection(45.0f, 300, 600);
    EXPECT_FLOAT_EQ(tall[1][1] / tall[0][0], 0.5f);
    // Zooming in narrows the view from the next update on.
    Player player;
    Camera camera(player);
    camera.freeLook = true;
    Renderer renderer(camera, 1600, 900);
    renderer.updateMatrices(glm::vec3(0.1f));
    const float before = renderer.projectionMatrix[1][1];
    camera.zoom = 20.0f;
    EXPECT_EQ(renderer.projectionMatrix[1][1], before);
    camera.freeLook = true;
    renderer.updateMatrices(glm::vec3(0.1f));
    EXPECT_FLOAT_EQ(renderer.projectionMatrix[1][1], 1.0f / std::tan(glm::radians(10.0f)));
    EXPECT_EQ(renderer.brightness, glm::vec3(0.1f));
}

TEST(Frustum, ACornerExactlyOnAPlaneCountsInside) {
    Frustum frustum;
    // Five planes that hold everything, and x >= 0.
    frustum.planes.fill(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    frustum.planes[3] = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(frustum.boxInFrustum({-1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(frustum.boxInFrustum({-1.0f - 1e-6f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}));
}
