// The first minutes of play at several frame rates: walking straight on from the spawn point is
// safe, and a crate or rock shoved against the mine's walls stays in the mine.
#include "app/Game.h"
#include "physics/Physx.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"
#include "support/GameHarness.h"
#include "support/GlContext.h"

#include <GLFW/glfw3.h>
#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <sstream>

namespace {

const float kFrameRates[] = {30.0f, 60.0f, 144.0f};

// The outer limits of the mine's floors (x, z) and the lowest one (the room).
constexpr float kLevelMinX = -13.0f;
constexpr float kLevelMaxX = 25.5f;
constexpr float kLevelMinZ = -30.0f;
constexpr float kLevelMaxZ = 37.5f;

class MineSafety : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        harness = std::make_unique<GameHarness>();
        harness->frame();
    }

    void turnBy(float degrees) {
        const glm::vec3 p = harness->cubPosition();
        const float yaw = glm::radians(harness->game->camera->yaw + degrees);
        harness->faceTowards({p.x + std::cos(yaw), p.z + std::sin(yaw)});
    }

    std::unique_ptr<GameHarness> harness;
};

TEST_F(MineSafety, HoldingForwardFromTheSpawnPointNeverLoses) {
    for (const float rate : kFrameRates) {
        for (const float turn : {0.0f, 30.0f, -30.0f}) {
            harness->tap(GLFW_KEY_F2); // a fresh game: spawn point, start camera
            harness->frame();
            turnBy(turn);
            const glm::vec3 start = harness->cubPosition();
            harness->keyEvent(GLFW_KEY_W, GLFW_PRESS);
            const int frames = static_cast<int>(std::lround(10.0f * rate));
            for (int f = 0; f < frames; ++f) {
                harness->frameOf(1.0f / rate);
            }
            harness->keyEvent(GLFW_KEY_W, GLFW_RELEASE);
            const glm::vec3 end = harness->cubPosition();
            std::ostringstream where;
            where << rate << " Hz, turned " << turn << ": ended at " << end.x << " " << end.y << " "
                  << end.z;
            EXPECT_EQ(harness->status().outcome, Outcome::Playing) << where.str();
            EXPECT_GT(end.y, 8.0f) << where.str();
            EXPECT_GT(glm::length(end - start), 5.0f) << where.str() << " (the cub hardly moved)";
        }
    }
}

// A loose body, the wall it is shoved against and the floor it stands on.
struct Shove {
    const char* name;
    size_t body;    // index into the game's movable bodies
    glm::vec2 from; // where the cub starts, behind the body (x, z)
    glm::vec2 wall; // a point on the wall's face straight ahead (x, z)
    float floor;    // the floor's height under the body
};

const Shove kShoves[] = {
    {"small rock 1 west into the side branch's wall", 0, {-4.5f, -26.0f}, {-8.0f, -26.0f}, 12.0f},
    {"small rock 2 east into the plateau's rim", 1, {2.8f, 34.0f}, {5.0f, 34.0f}, 15.1f},
    {"small rock 3 west into the plateau's rim", 2, {-5.0f, 26.2f}, {-7.5f, 26.2f}, 15.1f},
    {"crate 1 north into the start hall's wall", 3, {-5.8f, -12.1f}, {-5.8f, -10.5f}, 12.0f},
    {"crate 2 north into the start hall's wall", 4, {-4.9f, -12.1f}, {-4.9f, -10.5f}, 12.0f},
    {"crate 3 north into the room's wall", 5, {18.0f, 0.6f}, {18.0f, 2.5f}, 8.5f},
    {"crate 4 east into the room's wall", 6, {22.1f, -11.4f}, {25.5f, -11.4f}, 8.5f},
};

TEST_F(MineSafety, CratesAndRocksShovedIntoTheirWallStayInTheMine) {
    Physx& physx = *harness->game->physx;
    for (const float rate : kFrameRates) {
        for (const Shove& shove : kShoves) {
            harness->tap(GLFW_KEY_F2); // everything back in place
            harness->frame();
            btRigidBody* body = harness->game->dynamicBodies.at(shove.body);
            ASSERT_NE(body, nullptr) << shove.name;
            const glm::vec3 centre0(body->getWorldTransform().getOrigin().x(),
                                    body->getWorldTransform().getOrigin().y(),
                                    body->getWorldTransform().getOrigin().z());
            physx.playerController->setPosition(
                glm::dvec3(shove.from.x, shove.floor + 0.3, shove.from.y));
            harness->frameOf(1.0f / rate);
            harness->keyEvent(GLFW_KEY_W, GLFW_PRESS);
            const glm::vec2 towardsWall = glm::normalize(shove.wall - shove.from);
            float lowest = centre0.y;
            bool inside = true;
            float deepest = -1e9f; // how far past the wall's face the body's centre got
            const int frames = static_cast<int>(std::lround(5.0f * rate));
            glm::vec3 centre = centre0;
            for (int f = 0; f < frames && harness->status().outcome == Outcome::Playing; ++f) {
                harness->faceTowards(shove.wall);
                harness->frameOf(1.0f / rate);
                const btVector3& o = body->getWorldTransform().getOrigin();
                centre = glm::vec3(o.x(), o.y(), o.z());
                lowest = std::min(lowest, centre.y);
                deepest = std::max(
                    deepest, glm::dot(glm::vec2(centre.x, centre.z) - shove.wall, towardsWall));
                inside = inside && centre.x >= kLevelMinX && centre.x <= kLevelMaxX &&
                         centre.z >= kLevelMinZ && centre.z <= kLevelMaxZ;
            }
            harness->keyEvent(GLFW_KEY_W, GLFW_RELEASE);
            std::ostringstream what;
            what << shove.name << " at " << rate << " Hz, centre ended at " << centre.x << " "
                 << centre.y << " " << centre.z;
            EXPECT_EQ(harness->status().outcome, Outcome::Playing) << what.str();
            EXPECT_GT(lowest, shove.floor) << what.str();
            EXPECT_TRUE(inside) << what.str() << " (left the level's bounds)";
            EXPECT_LT(deepest, 0.0f) << what.str() << " (went past the wall's face)";
            // The shove reached the wall: the body ends well on its way there.
            const float before =
                glm::dot(glm::vec2(centre0.x, centre0.z) - shove.wall, towardsWall);
            const float after = glm::dot(glm::vec2(centre.x, centre.z) - shove.wall, towardsWall);
            EXPECT_GT(after - before, 0.3f) << what.str() << " (the cub did not push it)";
        }
    }
}

} // namespace
