#pragma once
// The game's physics world. (Being built: only what the camera needs so far.)
#include <glm/vec3.hpp>

class Physx {
public:
    // Free distance from origin towards target before the first solid hit.
    float cameraClearance(const glm::vec3& target, const glm::vec3& origin);

    float stepAccumulator = 0.0f;
    float stepSize = 1.0f / 60.0f;
    float playerSpeed = 5.0f;
    float lastContactTime = 0.0f;
};
