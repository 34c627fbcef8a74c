// The camera's own walls: curtains along the open edges of the walkable floor, none where another
// floor carries on, and none from walls or ceilings; the camera's probe meets them, the cub and
// the bodies do not.
#include "TestScene.h"

#include "physics/camera/CameraBounds.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

const CurtainShape kShape;

// Two triangles of an upward-facing rectangle at height y.
void addFloor(std::vector<glm::vec3>& t, float x0, float z0, float x1, float z1, float y) {
    const glm::vec3 a(x0, y, z0), b(x1, y, z0), c(x1, y, z1), d(x0, y, z1);
    // Wound so that the face normal points up.
    t.insert(t.end(), {a, d, c, a, c, b});
}

struct Curtain {
    glm::vec3 low0, low1, high1, high0;
};

std::vector<Curtain> curtainsOf(const CurtainMesh& mesh) {
    std::vector<Curtain> out;
    auto at = [&](size_t i) {
        return glm::vec3(mesh.positions[3 * i], mesh.positions[3 * i + 1],
                         mesh.positions[3 * i + 2]);
    };
    for (size_t q = 0; q + 3 < mesh.positions.size() / 3; q += 4) {
        out.push_back({at(q), at(q + 1), at(q + 2), at(q + 3)});
    }
    EXPECT_EQ(mesh.indices.size(), out.size() * 6);
    return out;
}

// Whether some curtain stands across the point (x, z) on the ground plane.
bool curtainAt(const std::vector<Curtain>& curtains, float x, float z) {
    for (const Curtain& c : curtains) {
        const glm::vec2 a(c.low0.x, c.low0.z);
        const glm::vec2 b(c.low1.x, c.low1.z);
        const glm::vec2 p(x, z);
        const float t = glm::dot(p - a, b - a) / glm::dot(b - a, b - a);
        if (t >= 0.0f && t <= 1.0f && glm::length(a + t * (b - a) - p) < 0.01f) {
            return true;
        }
    }
    return false;
}

TEST(CameraBounds, ASquareFloorGetsACurtainAlongEachEdgeJustPastIt) {
    std::vector<glm::vec3> t;
    addFloor(t, 0, 0, 2, 2, 1.0f);
    const std::vector<Curtain> curtains = curtainsOf(cameraCurtains(t));
    ASSERT_EQ(curtains.size(), 4u);
    for (const Curtain& c : curtains) {
        EXPECT_FLOAT_EQ(c.low0.y, 1.0f - kShape.depth);
        EXPECT_FLOAT_EQ(c.high1.y, 1.0f + kShape.height);
        // Outside the square by the offset, and reaching the neighbours' curtains at the corners.
        const glm::vec2 mid =
            0.5f * (glm::vec2(c.low0.x, c.low0.z) + glm::vec2(c.low1.x, c.low1.z));
        const float outside =
            std::max(std::max(-mid.x, mid.x - 2.0f), std::max(-mid.y, mid.y - 2.0f));
        EXPECT_NEAR(outside, kShape.offset, 1e-5f);
        EXPECT_NEAR(glm::length(c.low1 - c.low0), 2.0f + 2.0f * kShape.offset, 1e-5f);
    }
    EXPECT_TRUE(curtainAt(curtains, -kShape.offset, 1.0f));
    EXPECT_TRUE(curtainAt(curtains, 2.0f + kShape.offset, -kShape.offset));
}

TEST(CameraBounds, WhereAnotherFloorCarriesOnThereIsNoCurtain) {
    // Sharing the seam's corners, and meeting along it without sharing them (a longer neighbour).
    for (const float z0 : {0.0f, -1.0f}) {
        std::vector<glm::vec3> t;
        addFloor(t, 0, 0, 2, 2, 0.0f);
        addFloor(t, 2, z0, 4, 2, 0.0f);
        const std::vector<Curtain> curtains = curtainsOf(cameraCurtains(t));
        EXPECT_FALSE(curtainAt(curtains, 2.0f + kShape.offset, 1.0f)) << z0;
        EXPECT_FALSE(curtainAt(curtains, 2.0f - kShape.offset, 1.0f)) << z0;
        EXPECT_TRUE(curtainAt(curtains, -kShape.offset, 1.0f)) << z0;
        EXPECT_TRUE(curtainAt(curtains, 4.0f + kShape.offset, 1.0f)) << z0;
    }
    // A ramp up from the floor continues it too.
    std::vector<glm::vec3> ramp;
    addFloor(ramp, 0, 0, 2, 2, 0.0f);
    const glm::vec3 a(2, 0, 0), b(4, 1, 0), c(4, 1, 2), d(2, 0, 2);
    ramp.insert(ramp.end(), {a, d, c, a, c, b});
    EXPECT_FALSE(curtainAt(curtainsOf(cameraCurtains(ramp)), 2.0f + kShape.offset, 1.0f));
}

TEST(CameraBounds, ALedgeAboveAnotherFloorIsAnOpenEdgeAndWallsAndCeilingsMakeNone) {
    std::vector<glm::vec3> t;
    addFloor(t, 0, 0, 2, 2, 1.0f);
    addFloor(t, 2, 0, 4, 2, 0.0f); // a step down of 1
    const std::vector<Curtain> curtains = curtainsOf(cameraCurtains(t));
    EXPECT_TRUE(curtainAt(curtains, 2.0f + kShape.offset, 1.0f));
    EXPECT_TRUE(curtainAt(curtains, 2.0f - kShape.offset, 1.0f));

    std::vector<glm::vec3> upright;
    const glm::vec3 a(0, 0, 0), b(2, 0, 0), c(2, 2, 0), d(0, 2, 0);
    upright.insert(upright.end(), {a, b, c, a, c, d}); // a wall
    const glm::vec3 e(0, 3, 0), f(2, 3, 0), g(2, 3, 2), h(0, 3, 2);
    upright.insert(upright.end(), {e, f, g, e, g, h});                    // a ceiling, facing down
    upright.insert(upright.end(), {e, e, e, glm::vec3(1), glm::vec3(1)}); // a broken tail
    EXPECT_TRUE(cameraCurtains(upright).indices.empty());
}

TEST(CameraBounds, TheProbeMeetsTheCurtainsButTheCubWalksOffTheEdge) {
    TestWorld world;
    Mesh floor;
    addQuad(floor, {-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2});
    const Model model = modelOf(floor);
    world.addLevel({model});
    world.physx.createCameraBounds({&model});

    // Out over the edge at x = 2 the probe stops short of the curtain past it.
    const float radius = 0.15f;
    const float free =
        world.physx.probeClearance({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 5.0f, radius);
    EXPECT_NEAR(free, 2.0f + kShape.offset - radius, 0.01f);

    world.placeCub({1.5f, 0.0f, 0.0f});
    world.player.forwardAxis = {-1.0f, 0.0f, 0.0f}; // W walks along +x
    HeldKeys forward;
    forward.held = {GLFW_KEY_W};
    world.runFrames(90, forward);
    EXPECT_GT(world.foot().x, 2.2f);
    EXPECT_LT(world.foot().y, -0.5f) << "the cub fell off the open edge";
}

TEST(CameraBounds, AProbePutDownInAWallIsPushedOutAndMovesOnAlongIt) {
    TestWorld world;
    world.addLevel({floorModel(), boxModel({0.5f, 0.0f, -2.0f}, {0.7f, 3.0f, 2.0f})});
    const float radius = 0.15f;
    const glm::vec3 start = world.physx.probeStart({0.45f, 1.0f, 0.0f}, radius);
    EXPECT_LE(start.x, 0.5f - radius + 0.011f);
    EXPECT_GT(start.x, 0.5f - radius - 0.05f);
    EXPECT_NEAR(start.y, 1.0f, 1e-3f);
    // Along the wall and away from it the probe moves freely; into it, not at all.
    EXPECT_FLOAT_EQ(world.physx.probeClearance(start, {0, 0, 1}, 1.5f, radius), 1.5f);
    EXPECT_FLOAT_EQ(world.physx.probeClearance(start, {-1, 0, 0}, 1.5f, radius), 1.5f);
    EXPECT_LT(world.physx.probeClearance(start, {1, 0, 0}, 1.5f, radius), 0.02f);
    // A probe clear of everything stays where it was put.
    const glm::vec3 open(-1.0f, 1.0f, 0.0f);
    EXPECT_EQ(world.physx.probeStart(open, radius), open);
}

} // namespace
