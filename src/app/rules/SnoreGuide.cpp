#include "app/rules/SnoreGuide.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace {
constexpr float kRadToDeg = 57.29578f;

float smoothstep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

SnoreMix snoreMix(const glm::vec3& cub, const glm::vec3& cameraFront, const glm::vec3& mother) {
    SnoreMix mix;
    // On her plateau (and its lower edge) the loudness is the one the cub always met there.
    if (cub.y >= 13.0f && cub.z >= 22.0f) {
        mix.gain = cub.y > 14.0f ? kSnoreNearGain : kSnoreEdgeGain;
    } else {
        const float d = glm::length(mother - cub);
        const float falloff = kSnoreNearGain * kSnoreNearDistance / std::max(d, kSnoreNearDistance);
        mix.gain = falloff * (1.0f - smoothstep(kSnoreFadeFrom, kSnoreEarshot, d));
    }
    if (!std::isfinite(mix.gain)) {
        mix.gain = 0.0f;
    }

    // Left or right of the camera's view, on the level's floor plane.
    const glm::vec2 ahead(cameraFront.x, cameraFront.z);
    const glm::vec2 to(mother.x - cub.x, mother.z - cub.z);
    if (glm::length(ahead) > 1e-6f && glm::length(to) > 1e-6f) {
        const glm::vec2 f = glm::normalize(ahead);
        const glm::vec2 right(-f.y, f.x); // the camera's right on the floor (y up)
        const float angle = std::atan2(glm::dot(to, right), glm::dot(to, f)) * kRadToDeg;
        mix.degrees = angle < 0.0f ? angle + 360.0f : angle;
    }
    return mix;
}
