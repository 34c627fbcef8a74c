// Collision cooked from models: fixed level meshes and movable bodies.
#include "TestScene.h"
#include "physics/Cooking.h"

#include "support/TestUtil.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// How far a ray straight down from 5 units up travels at (x, z).
float dropAt(Physx& physx, float x, float z) {
    // The first argument is 5 units below the second, so the ray spans 10 units: a miss returns
    // the full 10, a box top at y = 1 returns 5 - 1 = 4 and the floor at y = 0 returns 5.
    return physx.cameraClearance({x, -5.0f, z}, {x, 5.0f, z});
}

TEST(StaticCollision, ACookingFailureEndsThePass) {
    TestWorld world;
    Model broken = boxModel({0, 0, 0}, {1, 1, 1});
    broken.meshes[0].indices.clear(); // no triangles to cook
    CaptureStdout out;
    // The first box prints its line and the empty mesh prints the error; nothing is printed after
    // that. The third box, at x 3 to 4, gets no collision, so the ray there misses.
    world.physx.createStaticCollision(
        {boxModel({0, 0, 0}, {1, 1, 1}), broken, boxModel({3, 0, 0}, {4, 1, 1})});
    EXPECT_EQ(out.lines(),
              (std::vector<std::string>{"Physx Static Model created!", "Cooking Error"}));
    EXPECT_FLOAT_EQ(dropAt(world.physx, 0.5f, 0.5f), 4.0f);
    EXPECT_FLOAT_EQ(dropAt(world.physx, 3.5f, 0.5f), 10.0f) << "the third model got nothing";
}

TEST(StaticCollision, OnlyTheFirstMeshsOwnTrianglesAreCooked) {
    TestWorld world;
    Model model = boxModel({0, 0, 0}, {1, 1, 1});
    Mesh second;
    addBox(second, {3, 0, 0}, {4, 1, 1});
    model.meshes.push_back(second);
    // The box mesh already holds 12 triangles, so 1000 is far more than the first mesh has.
    model.faceCount = 1000; // counted over all meshes: more than the first mesh holds
    model.meshes[0].indices.insert(model.meshes[0].indices.end(), {0, 1, 999}); // no vertex 999
    Model empty;                                                                // its import failed
    CaptureStdout out;
    // The empty model prints nothing and, unlike a cooking failure, does not stop the pass. The
    // two lines belong to the box model and the floor, and the out-of-range triangle does not keep
    // the box model from being created.
    world.physx.createStaticCollision({empty, model, floorModel()});
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"Physx Static Model created!",
                                                     "Physx Static Model created!"}));
    EXPECT_FLOAT_EQ(dropAt(world.physx, 0.5f, 0.5f), 4.0f);
    EXPECT_FLOAT_EQ(dropAt(world.physx, 3.5f, 0.5f), 5.0f) << "second mesh left out";
}

TEST(MovableBody, HasExactlyItsMassAndTheInertiaOfItsShape) {
    TestWorld world;
    // A 1 x 1 x 1 box away from the origin: its centre of mass is its middle.
    btRigidBody* box = world.physx.createMovableBody(boxModel({2, 0, 0}, {3, 1, 1}), 3.0f);
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(world.physx.bodyMass(box), 3.0f);
    const btVector3 inertia = box->getLocalInertia();
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(inertia[axis], 3.0f / 6.0f, 1e-4f); // m (a^2 + a^2) / 12
    }
    // The centre of mass sits in the box's middle at x = 2.5, while the reported pose stays the
    // identity.
    EXPECT_NEAR(box->getCenterOfMassPosition().x(), 2.5f, 1e-5f);
    EXPECT_EQ(world.physx.globalPose(box), glm::mat4(1.0f)) << "created at the identity";

    glm::mat4 pose = glm::rotate(glm::translate(glm::mat4(1.0f), {1, 2, 3}), 0.7f, {0, 1, 0});
    world.physx.setGlobalPose(box, pose);
    const glm::mat4 back = world.physx.globalPose(box);
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            EXPECT_NEAR(back[c][r], pose[c][r], 1e-5f);
        }
    }
    // Going back to the identity puts the centre of mass at 2.5 again, so setting a pose keeps the
    // centre-of-mass offset.
    world.physx.setGlobalPose(box, glm::mat4(1.0f));
    EXPECT_NEAR(box->getCenterOfMassPosition().x(), 2.5f, 1e-5f);
}

TEST(MovableBody, AHullHasAtMost255Corners) {
    TestWorld world;
    Mesh sphere;
    for (int i = 0; i < 2000; ++i) { // points spread over a sphere
        // z steps evenly from just under 1 to just above -1: i = 0 gives 1 - 1/2000 = 0.9995.
        const float z = 1.0f - 2.0f * (i + 0.5f) / 2000.0f;
        const float angle = 2.39996323f * i;
        Vertex v;
        v.position = glm::vec3(std::sqrt(1 - z * z) * std::cos(angle),
                               std::sqrt(1 - z * z) * std::sin(angle), z);
        sphere.vertices.push_back(v);
    }
    btRigidBody* rock = world.physx.createMovableBody(modelOf(sphere), 2.0f);
    ASSERT_NE(rock, nullptr);
    const btConvexHullShape& hull = *actorOf(rock)->hull->shape;
    // 2000 input points are cut to at most 255 corners, yet more than 200 remain.
    EXPECT_LE(hull.getNumPoints(), 255);
    EXPECT_GT(hull.getNumPoints(), 200);
    btVector3 min, max;
    hull.getAabb(btTransform::getIdentity(), min, max);
    EXPECT_NEAR(max.x(), 1.0f, 0.02f) << "the hull still spans the rock";
}

TEST(MovableBody, FlatOrMissingGeometryGivesNoBody) {
    TestWorld world;
    Mesh flat;
    addQuad(flat, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1});
    CaptureStdout out;
    // A quad with no height and a model with no meshes each print one cooking error and give no
    // body.
    EXPECT_EQ(world.physx.createMovableBody(modelOf(flat), 2.0f), nullptr);
    EXPECT_EQ(world.physx.createMovableBody(Model(), 2.0f), nullptr);
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"Cooking Error", "Cooking Error"}));
    world.physx.applySpeedLimits({nullptr}); // the level's list keeps the empty slot
}

TEST(Cooking, NanAndInfiniteCornersAreLeftOut) {
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // A unit cube's eight corners, then two broken points.
    std::vector<float> points;
    for (int c = 0; c < 8; ++c) {
        // The three low bits of c choose each coordinate: c = 5 gives the corner (1, 0, 1).
        points.insert(points.end(), {float(c & 1), float((c >> 1) & 1), float((c >> 2) & 1)});
    }
    // These become points 8 (NaN x) and 9 (minus-infinity y).
    points.insert(points.end(), {nan, 0, 0, 0, -inf, 0});
    const Cooking cooking;
    const auto hull = cooking.cookConvexMesh(points);
    ASSERT_NE(hull, nullptr);
    // Only the eight finite corners make up the hull.
    EXPECT_EQ(hull->shape->getNumPoints(), 8);
    // When every point is broken, no hull is made.
    EXPECT_EQ(cooking.cookConvexMesh({nan, nan, nan, inf, 0, 0, 0, inf, 0, 0, 0, inf}), nullptr);

    // Triangles 0-1-3 and 0-3-8: the second names the NaN point and is dropped.
    const auto mesh = cooking.cookTriangleMesh(points, {0, 1, 3, 0, 3, 8}, 2);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->indices, (std::vector<int>{0, 1, 3}));
    // One valid vertex is not enough: a mesh whose only triangle names points 8 and 9 is not made.
    EXPECT_EQ(cooking.cookTriangleMesh(points, {8, 9, 0}, 1), nullptr);
}

TEST(MovableBody, HeavyBodiesAreCappedBySpeed) {
    struct Case {
        float mass;
        float linear;
        float angular;
    };
    // Each case gives a mass and the linear and angular speeds it is expected to end the step at.
    // Mass 4 has limits of 50, above the 40 set below, so its speeds are not cut.
    for (const Case& c : {Case{2, 2, 5}, Case{3, 1.5f, 3}, Case{5, 1, 2}, Case{4, 50, 50}}) {
        SCOPED_TRACE(c.mass);
        TestWorld world;
        btRigidBody* rock = world.physx.createMovableBody(boxModel({0, 5, 0}, {1, 6, 1}), c.mass);
        world.physx.applySpeedLimits({rock});
        rock->setLinearVelocity({40, 0, 0});
        rock->setAngularVelocity({0, 40, 0});
        world.physx.stepSimulation(1.0f / 60.0f);
        // Limits below 40 are expected to hold after one step, within 0.2. Otherwise about 40
        // remains.
        EXPECT_NEAR(rock->getLinearVelocity().length(), std::min(c.linear, 40.2f), 0.2f);
        EXPECT_NEAR(rock->getAngularVelocity().length(), std::min(c.angular, 40.0f), 1e-3f);
    }
}

} // namespace
