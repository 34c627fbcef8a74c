// One physics frame of a level-sized scene: about 30 000 fixed triangles, seven awake rocks and
// boxes, the cub walking in a circle, the camera's clearance ray and every body pose read back.
#include "HeldKeys.h"
#include "model/Model.h"
#include "physics/GameStatus.h"
#include "physics/Physx.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <iostream>
#include <sstream>

namespace {

// A gently rolling ground of 2 x 122 x 122 = 29 768 triangles, 60 x 60 units.
Model terrain() {
    // With 123 vertices a side there are 122 cells a side, each split into two triangles: 2 * 122
    // * 122 = 29 768.
    constexpr int n = 123;
    Mesh mesh;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            Vertex v;
            // Both values step by 60 / 122, about 0.49 units, from -30 to 30; 60.0f makes the
            // division a float one.
            const float x = -30.0f + 60.0f * i / (n - 1);
            const float z = -30.0f + 60.0f * j / (n - 1);
            // Heights stay within ±0.15, so the cub walks over gentle bumps.
            v.position = glm::vec3(x, 0.15f * std::sin(0.7f * x) * std::cos(0.5f * z), z);
            mesh.vertices.push_back(v);
        }
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        for (uint32_t j = 0; j + 1 < n; ++j) {
            // Vertex a is the cell's corner in row-major order, b is the next vertex in j, c the
            // next in i, and d the corner opposite a; the two triangles share the diagonal a–d.
            const uint32_t a = i * n + j, b = a + 1, c = a + n, d = c + 1;
            mesh.indices.insert(mesh.indices.end(), {a, b, d, a, d, c});
        }
    }
    Model model;
    model.meshes.push_back(mesh);
    model.faceCount = static_cast<uint32_t>(mesh.indices.size() / 3);
    return model;
}

// Only the eight corners, with no indices.
Model box(const glm::vec3& centre, float half) {
    Mesh mesh;
    for (int k = 0; k < 8; ++k) {
        Vertex v;
        // Bits 0, 1 and 2 of k pick the signs of x, y and z; for example k = 5 gives the corner
        // (+, −, +).
        v.position = centre + half * glm::vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
        mesh.vertices.push_back(v);
    }
    Model model;
    model.meshes.push_back(mesh);
    return model;
}

void BM_PhysicsStep(benchmark::State& state) {
    std::ostringstream discard;
    std::streambuf* console = std::cout.rdbuf(discard.rdbuf());
    GameStatus status;
    Physx physx;
    physx.setStatus(&status);
    physx.initialise();
    physx.createStaticCollision({terrain()});
    std::vector<btRigidBody*> bodies;
    const float masses[] = {2, 3, 5, 2, 2, 2, 2};
    // Boxes of half-size 0.2 at x = -6, -4, …, 6, one unit up, along z = 4.
    for (int k = 0; k < 7; ++k) {
        bodies.push_back(
            physx.createMovableBody(box({-6.0f + 2.0f * k, 1.0f, 4.0f}, 0.2f), masses[k]));
    }
    physx.applySpeedLimits(bodies);
    std::cout.rdbuf(console);

    Player player;
    player.physics = &physx;
    Camera camera(player);
    camera.physics = &physx;
    physx.playerController->setPosition({0.0, 0.5, 0.0});
    HeldKeys keys;
    keys.press(GLFW_KEY_W);
    const float dt = 1.0f / 60.0f;
    float sway = 0.0f;
    for (auto _ : state) {
        for (btRigidBody* body : bodies) {
            // Woken every frame so all seven are simulated, rather than being let sleep once they
            // come to rest.
            body->activate(true);
        }
        // The steady turn, with W held down, bends the walk into a circle.
        camera.processMouseMovement(20.0f, 0.0f); // walk in a circle
        player.update(keys, dt);
        physx.stepSimulation(dt);
        benchmark::DoNotOptimize(camera.viewMatrix());
        for (btRigidBody* body : bodies) {
            const glm::mat4 pose = physx.globalPose(body);
            // Summing the x translations keeps the pose reads from being optimised away.
            sway += pose[3][0];
        }
    }
    benchmark::DoNotOptimize(sway);
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
