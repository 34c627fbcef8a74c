#pragma once
// A stand-in tangent space for vertices the importer could not give one (a mesh without texture
// coordinates has none): any unit tangent and bitangent perpendicular to the normal, so that
// normal-mapping shaders build a valid basis instead of normalising a zero vector.
#include <glm/vec3.hpp>

struct TangentBasis {
    glm::vec3 tangent{0.0f};
    glm::vec3 bitangent{0.0f};
};

// Perpendicular unit vectors with tangent x bitangent along the normal; zeros for a zero normal.
TangentBasis fallbackTangentBasis(const glm::vec3& normal);
