#include "model/TangentBasis.h"

#include <cmath>
#include <glm/geometric.hpp>

TangentBasis fallbackTangentBasis(const glm::vec3& normal) {
    TangentBasis basis;
    const float length = glm::length(normal);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return basis;
    }
    const glm::vec3 n = normal / length;
    // Cross with the axis least aligned to the normal, so the product never degenerates.
    const glm::vec3 helper =
        std::fabs(n.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    basis.bitangent = glm::normalize(glm::cross(n, helper));
    basis.tangent = glm::cross(basis.bitangent, n);
    return basis;
}
