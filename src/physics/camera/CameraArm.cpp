#include "physics/camera/CameraArm.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kDegToRad = 0.017453292f;
// The arm looks for a long enough way in swings of this many degrees, then halves the last
// swing this often to come as close to the player's view as it can.
constexpr float kSwingStep = 10.0f;
constexpr int kSwingRefinements = 2;
// Looking up from the floor tilts the view at most this share of the half lens over the cub, so
// the cub stays in the picture.
constexpr float kTiltShare = 0.75f;

// Unit arm direction: back against the view of this yaw, `elevation` degrees above level.
glm::vec3 armDirection(float yaw, float elevation) {
    const float y = yaw * kDegToRad;
    const float e = elevation * kDegToRad;
    return glm::vec3(-std::cos(y) * std::cos(e), std::sin(e), -std::sin(y) * std::cos(e));
}

glm::vec3 viewDirection(float yaw, float pitch) {
    const float y = yaw * kDegToRad;
    const float p = pitch * kDegToRad;
    return glm::vec3(std::cos(y) * std::cos(p), std::sin(p), std::sin(y) * std::cos(p));
}

struct Way {
    float elevation;
    float length;
};
} // namespace

float CameraArm::fadeFor(float length) {
    const float t =
        std::clamp((kReadableDistance - length) / (kReadableDistance - kHideDistance), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

ArmView CameraArm::place(const glm::vec3& origin, const glm::vec3& target, float yaw, float pitch,
                         float followDistance, float halfFov, float elapsed,
                         const ArmClearance& clearance) {
    const float wanted = -pitch; // the arm points back against the view
    auto freeLength = [&](float elevation) {
        return std::min(followDistance,
                        clearance(origin, armDirection(yaw, elevation), followDistance));
    };
    const float readable = std::min(kReadableDistance, followDistance);

    // The way the arm should take: the player's, or the nearest long enough swing from it, up
    // first (over the cub), then down; failing both, the longest way tried. The arm never turns
    // round the cub: that would take the heading from the player.
    Way best{wanted, freeLength(wanted)};
    Way goal = best;
    bool found = best.length >= readable;
    for (const float direction : {1.0f, -1.0f}) {
        float blocked = wanted;
        for (int k = 1; !found; ++k) {
            // The last swing goes as steep as the arm may: straight over a cub in a corner.
            const float elevation =
                std::clamp(wanted + direction * kSwingStep * static_cast<float>(k), -kSteepestArm,
                           kSteepestArm);
            if (elevation == blocked) {
                break;
            }
            Way way{elevation, freeLength(elevation)};
            if (way.length > best.length) {
                best = way;
            }
            if (way.length >= readable) {
                for (int r = 0; r < kSwingRefinements; ++r) {
                    const float middle = 0.5f * (blocked + way.elevation);
                    const float length = freeLength(middle);
                    if (length >= readable) {
                        way = Way{middle, length};
                    } else {
                        blocked = middle;
                    }
                }
                goal = way;
                found = true;
            }
            blocked = elevation;
        }
    }
    if (!found) {
        goal = best;
    }

    const float goalRaise = goal.elevation - wanted;
    if (!placed_ || elapsed < 0.0f) {
        raise_ = goalRaise;
        length_ = goal.length;
        clearFor_ = 0.0f;
        placed_ = true;
    } else {
        // Tightening is at once. Easing back waits until the way has stayed clear a moment, then
        // loses the same share of the way in the same time at any frame rate.
        const bool further = goalRaise * raise_ < 0.0f || std::abs(goalRaise) > std::abs(raise_);
        // The hold runs only while the player's own way stands open and longer than the arm: a
        // post or a swing that still holds the arm starts it again.
        constexpr float kOpening = 1e-3f;
        const bool opens =
            goalRaise == 0.0f && (raise_ != 0.0f || goal.length > length_ + kOpening);
        const float step = std::min(elapsed, kLongestEaseStep);
        const float heldBefore = opens ? clearFor_ : 0.0f;
        clearFor_ = opens ? clearFor_ + step : 0.0f;
        // Only the part of this frame past the hold counts for easing.
        const float easing = std::max(0.0f, clearFor_ - std::max(heldBefore, kClearHold));
        const float ease = 1.0f - std::exp(-kEaseRate * easing);
        raise_ = further ? goalRaise : raise_ + (goalRaise - raise_) * ease;
        length_ = goal.length < length_ ? goal.length : length_ + (goal.length - length_) * ease;
        // Close enough is there: a paused game's view comes to rest instead of crawling.
        constexpr float kRestRaise = 0.01f;
        constexpr float kRestLength = 1e-3f;
        if (std::abs(goalRaise - raise_) < kRestRaise) {
            raise_ = goalRaise;
        }
        if (std::abs(goal.length - length_) < kRestLength) {
            length_ = goal.length;
        }
        if (raise_ != goalRaise) {
            // The eased swing is not the one measured: it must be clear too, and long enough.
            const float free = freeLength(wanted + raise_);
            if (free < readable && goal.length >= readable) {
                raise_ = goalRaise;
                length_ = std::min(length_, goal.length);
            } else {
                length_ = std::min(length_, free);
            }
        }
    }

    ArmView view;
    view.raise = raise_;
    view.length = length_;
    view.eye = origin + length_ * armDirection(yaw, wanted + raise_);
    // The view keeps the player's heading and looks down (or up) at the cub; a player looking up
    // whose arm the floor held up sees the view tilt up by what the floor took, as far as keeps
    // the cub in the picture. As the arm comes too close to read the cub by, the view turns to
    // the player's own pitch: at the hide distance it is the cub's own view.
    const glm::vec3 toTarget = target - view.eye;
    const float across = std::sqrt(toTarget.x * toTarget.x + toTarget.z * toTarget.z);
    const float lookPitch = std::atan2(toTarget.y, across) / kDegToRad;
    const float tilt = std::clamp(std::min(raise_, pitch), 0.0f, kTiltShare * halfFov);
    // Looking at the cub while it can still be seen, the view turns to the player's own pitch
    // over the last half of its fade.
    const float gone = std::clamp(2.0f * fadeFor(length_) - 1.0f, 0.0f, 1.0f);
    const float own = gone * gone * (3.0f - 2.0f * gone);
    const float viewPitch = (1.0f - own) * (lookPitch + tilt) + own * pitch;
    view.front = viewDirection(yaw, std::clamp(viewPitch, -89.0f, 89.0f));
    return view;
}
