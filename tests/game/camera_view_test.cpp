// The following camera in the real level: whatever way the player turns it, no wall or floor
// comes between the eye and the cub or reaches into the view before the near plane.
#include "physics/Camera.h"
#include "physics/Physx.h"
#include "physics/Player.h"
#include "support/GameHarness.h"
#include "support/GlContext.h"

#include <cstdlib>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

struct Place {
    const char* name;
    glm::vec3 foot; // where the cub is put down; it settles onto the floor below
};

const Place kPlaces[] = {
    {"open room floor", {16.5f, 8.6f, -6.0f}},
    {"back to the wall behind the spawn", {-12.86f, 12.1f, -15.95f}},
    {"descent corridor under the timber sets", {3.0f, 11.0f, -13.0f}},
};
const float kPitches[] = {-89.0f, -60.0f, -31.7f, -15.0f, -3.0f, 0.0f,
                          3.0f,   10.0f,  30.0f,  60.0f,  89.0f};
const float kYaws[] = {1.2f, 45.0f, 90.0f, 135.0f, 180.0f, 225.0f, 270.0f, 315.0f};

class CameraView : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        harness = std::make_unique<GameHarness>();
    }

    void putCubDown(const glm::vec3& foot) {
        Physx& physx = *harness->game->physx;
        physx.playerController->setPosition(glm::dvec3(foot) + glm::dvec3(0.0, 0.251, 0.0));
        harness->frames(30); // standing still: it drops onto the floor and stays
    }

    // Free length of the straight line from a to b (the camera's own ray query, so triggers and
    // the cub do not count).
    float freeLength(const glm::vec3& a, const glm::vec3& b) {
        return harness->game->physx->cameraClearance(b, a);
    }

    std::unique_ptr<GameHarness> harness;
};

// Points spread over the near-plane rectangle: corners, edges and inside.
std::vector<glm::vec3> nearPlanePoints(const std::array<glm::vec3, 4>& c) {
    std::vector<glm::vec3> points;
    constexpr int kSteps = 4;
    for (int i = 0; i <= kSteps; ++i) {
        for (int j = 0; j <= kSteps; ++j) {
            const float s = static_cast<float>(i) / kSteps;
            const float t = static_cast<float>(j) / kSteps;
            const glm::vec3 bottom = c[0] + s * (c[1] - c[0]);
            const glm::vec3 top = c[3] + s * (c[2] - c[3]);
            points.push_back(bottom + t * (top - bottom));
        }
    }
    return points;
}

TEST_F(CameraView, NoSurfaceComesBetweenEyeAndCubOrIntoTheNearPlane) {
    Camera& camera = *harness->game->camera;
    ASSERT_GT(camera.aspect, 1.0f); // the window's, set by the level set-up
    int closeViews = 0;
    for (const Place& place : kPlaces) {
        putCubDown(place.foot);
        const glm::vec3 cub = harness->cubPosition();
        ASSERT_LT(glm::length(glm::vec2(cub.x - place.foot.x, cub.z - place.foot.z)), 0.05f)
            << place.name;
        ASSERT_LT(std::abs(cub.y - place.foot.y), 1.0f) << place.name << " is not on a floor";
        for (const float yaw : kYaws) {
            for (const float pitch : kPitches) {
                camera.yaw = yaw;
                camera.pitch = pitch;
                camera.updateVectors();
                camera.viewMatrix();
                const glm::vec3 eye = camera.position;
                std::ostringstream where;
                where << place.name << ", yaw " << yaw << ", pitch " << pitch;

                // The eye trails the cub on the line of sight, never further than it should.
                const float d = glm::length(cub - eye);
                EXPECT_LE(d, camera.followDistance + 1e-4f) << where.str();
                EXPECT_NEAR(glm::length(glm::cross(cub - eye, camera.front)), 0.0f, 1e-4f)
                    << where.str();
                closeViews += d < camera.followDistance - 1e-3f ? 1 : 0;

                // Nothing solid between the eye and the cub: the eye is not behind a surface.
                EXPECT_GE(freeLength(eye, cub), d - 1e-4f) << where.str();

                // Rays from the eye through the near-plane rectangle, and along its edges, meet
                // nothing: no surface is cut by the near plane or lies on the eye.
                const std::array<glm::vec3, 4> corners = camera.nearPlaneCorners();
                for (const glm::vec3& q : nearPlanePoints(corners)) {
                    EXPECT_GE(freeLength(eye, eye + q), glm::length(q) - 1e-5f) << where.str();
                }
                for (int k = 0; k < 4; ++k) {
                    const glm::vec3 a = eye + corners[k];
                    const glm::vec3 b = eye + corners[(k + 1) % 4];
                    EXPECT_GE(freeLength(a, b), glm::length(b - a) - 1e-5f) << where.str();
                }
            }
        }
    }
    // The table reaches the cases that matter: views the level pulls in towards the cub.
    EXPECT_GT(closeViews, 20);
}

// Pixels whose colour differs by more than a few steps in any channel.
int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int count = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3) {
        bool differs = false;
        for (size_t k = 0; k < 3; ++k) {
            differs = differs || std::abs(int(a[i + k]) - int(b[i + k])) > 4;
        }
        count += differs ? 1 : 0;
    }
    return count;
}

TEST_F(CameraView, AnEyeInsideTheCubHidesItAndAClearViewShowsIt) {
    harness.reset();
    harness = std::make_unique<GameHarness>(kSharedWindowWidth, kSharedWindowHeight);
    // Without shadows: the hidden cub's shadow stays, and would tell its place in the pictures.
    harness->game->settings.shadow = false;
    Camera& camera = *harness->game->camera;
    Player& cub = *harness->game->player;
    camera.yaw = 1.2f; // looking from the wall behind the spawn over the cub's back
    camera.pitch = 0.0f;
    camera.updateVectors();
    putCubDown(kPlaces[1].foot);
    camera.viewMatrix();
    EXPECT_LT(glm::length(harness->cubPosition() - camera.position), 0.3f);
    EXPECT_TRUE(camera.eyeInsideCub);
    harness->frame(true);
    ASSERT_TRUE(camera.eyeInsideCub);
    const std::vector<unsigned char> hidden = readWindow();

    // The same eye, held there by the free camera, sees the cub's body from inside when it is
    // drawn, and what the game drew when the cub stands out of sight.
    harness->game->input.freeCamera = true;
    harness->frame(true);
    ASSERT_FALSE(camera.eyeInsideCub);
    const std::vector<unsigned char> drawn = readWindow();
    const glm::vec3 outOfSight(-4.3f, 15.5f, 26.2f); // on the mother's plateau, far to the side
    cub.position = cub.previousPosition = outOfSight;
    harness->frame(true);
    const std::vector<unsigned char> away = readWindow();
    harness->game->input.freeCamera = false;

    const int pixels = kSharedWindowWidth * kSharedWindowHeight;
    EXPECT_GT(differingPixels(hidden, drawn), pixels / 10) << "the drawn cub is hardly seen";
    EXPECT_LT(differingPixels(hidden, away), pixels / 1000) << "the cub was drawn for the eye";

    camera.resetFollowView();
    putCubDown({-9.27f, 12.1f, -15.95f}); // the spawn, with the start view
    camera.viewMatrix();
    EXPECT_NEAR(glm::length(harness->cubPosition() - camera.position), 3.0f, 1e-4f);
    EXPECT_FALSE(camera.eyeInsideCub);
}

} // namespace
