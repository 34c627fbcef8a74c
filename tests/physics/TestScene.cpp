/*
 * Builds small models in code as vertex and index lists and sets up a world that tests drive frame
 * by frame. The quad is the building block: boxes, floors and ramps are all made of quads and
 * wrapped into one-mesh models. TestWorld points the physics and player clocks at its own time
 * field, starts the physics quietly and links the player to it. runFrames advances that time by
 * each frame's length and passes the frame to the game's step loop.
 */
#include "TestScene.h"

#include "physics/step/StepLoop.h"
#include "support/TestUtil.h"

#include <cmath>

void addQuad(Mesh& mesh, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
             const glm::vec3& d) {
    // New indices start after the existing vertices: on a mesh that already holds one quad, base
    // is 4 and the new indices are 4,5,6,4,6,7.
    const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
    for (const glm::vec3& p : {a, b, c, d}) {
        Vertex v;
        v.position = p;
        mesh.vertices.push_back(v);
    }
    // Both triangles share the a-c diagonal and keep the a-b-c-d winding.
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void addBox(Mesh& mesh, const glm::vec3& lo, const glm::vec3& hi) {
    // A 1 on an axis takes hi and a 0 takes lo, so corner(1, 0, 1) is (hi.x, lo.y, hi.z).
    const auto corner = [&](int x, int y, int z) {
        return glm::vec3(x ? hi.x : lo.x, y ? hi.y : lo.y, z ? hi.z : lo.z);
    };
    addQuad(mesh, corner(0, 0, 0), corner(0, 0, 1), corner(0, 1, 1), corner(0, 1, 0)); // -x
    addQuad(mesh, corner(1, 0, 0), corner(1, 1, 0), corner(1, 1, 1), corner(1, 0, 1)); // +x
    addQuad(mesh, corner(0, 0, 0), corner(1, 0, 0), corner(1, 0, 1), corner(0, 0, 1)); // -y
    addQuad(mesh, corner(0, 1, 0), corner(0, 1, 1), corner(1, 1, 1), corner(1, 1, 0)); // +y
    addQuad(mesh, corner(0, 0, 0), corner(0, 1, 0), corner(1, 1, 0), corner(1, 0, 0)); // -z
    addQuad(mesh, corner(0, 0, 1), corner(1, 0, 1), corner(1, 1, 1), corner(0, 1, 1)); // +z
}

Model modelOf(const Mesh& mesh) {
    Model model;
    model.meshes.push_back(mesh);
    // For a box, 36 indices give 12 faces.
    model.faceCount = static_cast<uint32_t>(mesh.indices.size() / 3);
    return model;
}

Model boxModel(const glm::vec3& min, const glm::vec3& max) {
    Mesh mesh;
    addBox(mesh, min, max);
    return modelOf(mesh);
}

Model floorModel() {
    Mesh mesh;
    addQuad(mesh, {-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50});
    return modelOf(mesh);
}

Model rampModel(float startX, float degrees, float length) {
    const float radians = glm::radians(degrees);
    // For example, 30 degrees over a length of 2 gives endX = startX + 1.732 and top = 1.
    const float endX = startX + length * std::cos(radians);
    const float top = length * std::sin(radians);
    Mesh mesh;
    addQuad(mesh, {startX, 0, -1}, {startX, 0, 1}, {endX, top, 1}, {endX, top, -1});
    return modelOf(mesh);
}

TestWorld::TestWorld() {
    CaptureStdout quiet;
    // Both clocks read the world's time, which starts at 100, so only the test moves them.
    physx.clock = [this] { return time; };
    player.clock = [this] { return time; };
    physx.setStatus(&status);
    physx.initialise();
    player.physics = &physx;
}

void TestWorld::addLevel(const std::vector<Model>& models) {
    CaptureStdout quiet;
    physx.createStaticCollision(models);
}

void TestWorld::placeCub(const glm::vec3& foot) {
    const CapsuleControllerDesc& d = physx.playerController->desc();
    // The controller's position is the capsule's centre. Raising it by half the height, plus the
    // radius and contact offset, puts its foot on the given point.
    const double lift = 0.5 * d.height + d.radius + d.contactOffset;
    physx.playerController->setPosition(glm::dvec3(foot) + glm::dvec3(0.0, lift, 0.0));
    player.position = foot + glm::vec3(0.0f, 0.1f, 0.0f);
    // The previous and drawn positions match the new position, so nothing is blended from an
    // earlier spot.
    player.previousPosition = player.position;
    player.drawnPosition = player.position;
}

void TestWorld::runFrames(int frames, const HeldKeys& keys, float deltaTime) {
    for (int i = 0; i < frames; ++i) {
        // Time advances before the step loop, so clock reads during the frame already include that
        // frame.
        time += deltaTime;
        runFrameSteps(physx, player, keys, deltaTime, true);
    }
}

glm::vec3 TestWorld::foot() const {
    return glm::vec3(physx.playerController->getFootPosition());
}
