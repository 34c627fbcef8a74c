/*
 * Extracts the six view-volume planes from a combined clip matrix and tests boxes against them,
 * one plane at a time.
 */
#include "render/Frustum.h"

#include <cmath>

namespace {
glm::vec4 row(const glm::mat4& m, int i) {
    // glm indexes column first, so m[c][i] is column c of row i; this gathers row i.
    return {m[0][i], m[1][i], m[2][i], m[3][i]};
}

glm::vec4 normalised(const glm::vec4& p) {
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return p / length;
}
} // namespace

void Frustum::extractPlanes(const glm::mat4& clip) {
    const glm::vec4 r0 = row(clip, 0);
    const glm::vec4 r1 = row(clip, 1);
    const glm::vec4 r2 = row(clip, 2);
    const glm::vec4 r3 = row(clip, 3);
    // Each plane is the fourth row plus or minus another. For a point in clip space, -w <= x <= w
    // becomes r3 - r0 >= 0 (right) and r3 + r0 >= 0 (left).
    planes = {normalised(r3 - r0), normalised(r3 + r0), normalised(r3 + r1),
              normalised(r3 - r1), normalised(r3 - r2), normalised(r3 + r2)};
}

bool Frustum::boxInFrustum(const glm::vec3& c, const glm::vec3& e) const {
    // Corner order: x flips fastest, then y, then z, starting from all-minus.
    static constexpr float kSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                           {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
    for (const glm::vec4& p : planes) {
        bool passed = false;
        for (const auto& s : kSigns) {
            const glm::vec3 corner = c + glm::vec3(s[0] * e.x, s[1] * e.y, s[2] * e.z);
            // One corner on the inside of this plane is enough for the box to pass it.
            if (p.x * corner.x + p.y * corner.y + p.z * corner.z + p.w >= 0.0f) {
                passed = true;
                break;
            }
        }
        if (!passed) {
            return false;
        }
    }
    return true;
}
