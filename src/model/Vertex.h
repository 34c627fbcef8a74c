#pragma once
// One vertex of a static mesh exactly as it sits in the GL vertex buffer: 56 bytes, five float
// attributes back to back (locations 0 to 4).
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec2 texCoords{0.0f};
    glm::vec3 tangent{0.0f};
    glm::vec3 bitangent{0.0f};
};

static_assert(sizeof(Vertex) == 56, "the vertex buffer layout is 56 bytes per vertex");
