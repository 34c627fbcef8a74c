#pragma once
// Small test geometry built in code and a physics world with the cub in it, driven frame by frame
// on a hand-set clock.
#include "HeldKeys.h"
#include "model/Model.h"
#include "physics/GameStatus.h"
#include "physics/Physx.h"
#include "physics/player/Player.h"

// Appends an axis-aligned box (12 outward-wound triangles) to the mesh.
void addBox(Mesh& mesh, const glm::vec3& min, const glm::vec3& max);
// Appends a quad a-b-c-d (two triangles).
void addQuad(Mesh& mesh, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
             const glm::vec3& d);
// A model of one mesh with faceCount set from its indices.
Model modelOf(const Mesh& mesh);
Model boxModel(const glm::vec3& min, const glm::vec3& max);
// A big floor at y = 0 around the origin.
Model floorModel();
// A ramp starting at x = startX on the floor, rising towards +x at the angle, 2 units wide.
Model rampModel(float startX, float degrees, float length);

// An initialised world (creation lines swallowed) with a status, the cub and a clock the test
// advances.
class TestWorld {
public:
    TestWorld();

    // Adds fixed level geometry without the creation lines.
    void addLevel(const std::vector<Model>& models);
    // Puts the cub's feet at the point, standing still.
    void placeCub(const glm::vec3& foot);
    // Runs frames through the game's own step loop, the cub moving on the keys.
    void runFrames(int frames, const HeldKeys& keys, float deltaTime = 1.0f / 60.0f);
    glm::vec3 foot() const;

    float time = 100.0f;
    GameStatus status;
    Physx physx;
    Player player;
};
