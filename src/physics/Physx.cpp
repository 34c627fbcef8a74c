#include "physics/Physx.h"

#include <glm/geometric.hpp>

float Physx::cameraClearance(const glm::vec3& target, const glm::vec3& origin) {
    // No scene yet: nothing is in the way.
    return glm::length(target - origin);
}
