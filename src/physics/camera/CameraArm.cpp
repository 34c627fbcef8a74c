#include "physics/camera/CameraArm.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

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

// Last resort, when no swing up or down leaves a readable arm (a post right behind the cub, a beam
// over it): these turns round the cub, nearest first, at the player's elevation.
constexpr float kTurns[] = {20.0f, -20.0f, 40.0f, -40.0f, 65.0f, -65.0f, 90.0f, -90.0f};

struct Way {
    float turn; // degrees of yaw away from the player's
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
    auto freeLength = [&](float turn, float elevation) {
        return std::min(followDistance,
                        clearance(origin, armDirection(yaw + turn, elevation), followDistance));
    };
    const float readable = std::min(kReadableDistance, followDistance);

    // The way the arm should take: the player's, or the nearest long enough swing from it, up
    // first (over the cub), then down, then round the cub; failing all, the longest way tried.
    Way best{0.0f, wanted, freeLength(0.0f, wanted)};
    Way goal = best;
    bool found = best.length >= readable;
    for (const float direction : {1.0f, -1.0f}) {
        float blocked = wanted;
        for (int k = 1; !found; ++k) {
            const float elevation = wanted + direction * kSwingStep * static_cast<float>(k);
            if (std::abs(elevation) > kSteepestArm) {
                break;
            }
            Way way{0.0f, elevation, freeLength(0.0f, elevation)};
            if (way.length > best.length) {
                best = way;
            }
            if (way.length >= readable) {
                for (int r = 0; r < kSwingRefinements; ++r) {
                    const float middle = 0.5f * (blocked + way.elevation);
                    const float length = freeLength(0.0f, middle);
                    if (length >= readable) {
                        way = Way{0.0f, middle, length};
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
    const float level = std::clamp(wanted, -kSteepestArm, kSteepestArm);
    for (const float turn : kTurns) {
        if (found) {
            break;
        }
        const Way way{turn, level, freeLength(turn, level)};
        if (way.length > best.length) {
            best = way;
        }
        if (way.length >= readable) {
            goal = way;
            found = true;
        }
    }
    if (!found) {
        goal = best;
    }

    const float goalRaise = goal.elevation - wanted;
    // Tightening is at once; easing back loses the same share of the way in the same time at any
    // frame rate.
    auto eased = [&](float current, float target, float ease) {
        const bool further = target * current < 0.0f || std::abs(target) > std::abs(current);
        return further ? target : current + (target - current) * ease;
    };
    if (!placed_ || elapsed < 0.0f) {
        raise_ = goalRaise;
        turn_ = goal.turn;
        length_ = goal.length;
        placed_ = true;
    } else {
        const float ease = 1.0f - std::exp(-kEaseRate * std::min(elapsed, kLongestEaseStep));
        raise_ = eased(raise_, goalRaise, ease);
        turn_ = eased(turn_, goal.turn, ease);
        length_ = goal.length < length_ ? goal.length : length_ + (goal.length - length_) * ease;
        if (raise_ != goalRaise || turn_ != goal.turn) {
            // The eased way is not the one measured: it must be clear too, and long enough.
            const float free = freeLength(turn_, wanted + raise_);
            if (free < readable && goal.length >= readable) {
                raise_ = goalRaise;
                turn_ = goal.turn;
                length_ = std::min(length_, goal.length);
            } else {
                length_ = std::min(length_, free);
            }
        }
    }

    ArmView view;
    view.raise = raise_;
    view.length = length_;
    view.turn = turn_;
    view.eye = origin + length_ * armDirection(yaw + turn_, wanted + raise_);
    const glm::vec3 toTarget = target - view.eye;
    const float distance = glm::length(toTarget);
    if (distance < 1e-3f) {
        view.front = viewDirection(yaw, pitch);
        return view;
    }
    // Looking at the cub; a player looking up whose arm the floor held up sees the view tilt up
    // by what the floor took, as far as keeps the cub in the picture.
    const glm::vec3 look = toTarget / distance;
    const float lookPitch = std::asin(std::clamp(look.y, -1.0f, 1.0f)) / kDegToRad;
    const float tilt = std::clamp(std::min(raise_, pitch), 0.0f, kTiltShare * halfFov);
    const float lookYaw =
        std::abs(look.x) + std::abs(look.z) > 1e-4f ? std::atan2(look.z, look.x) / kDegToRad : yaw;
    view.front = viewDirection(lookYaw, std::clamp(lookPitch + tilt, -89.0f, 89.0f));
    return view;
}
