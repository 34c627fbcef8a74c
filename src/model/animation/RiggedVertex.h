#pragma once
// One vertex of a skinned mesh as it sits in the vertex buffer: 32 bytes, position, normal and
// texture coordinates back to back (locations 0 to 2). Its bones live in a BoneInfluence.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

struct RiggedVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec2 texCoords{0.0f};
};

static_assert(sizeof(RiggedVertex) == 32, "the skinned vertex buffer is 32 bytes per vertex");
