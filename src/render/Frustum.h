#pragma once
// The camera's view volume as six clip planes, used to skip big level models that cannot be seen.
// Pure maths: planes come from a clip matrix, boxes are tested by their eight corners.
#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class Frustum {
public:
    // Planes in order right, left, bottom, top, far, near; each (a, b, c, d) scaled so that
    // (a, b, c) has unit length. A point is inside a plane when a*x + b*y + c*z + d >= 0.
    void extractPlanes(const glm::mat4& clip);
    // Conservative: false only when all eight corners lie behind one single plane.
    bool boxInFrustum(const glm::vec3& centre, const glm::vec3& halfExtents) const;

    std::array<glm::vec4, 6> planes{};
};
