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
// the cub stays in the picture, and never less than this share of a degree more of the look.
constexpr float kTiltShare = 0.75f;
constexpr float kLeastTiltSlope = 0.15f;
// Looking up or down moves the drawn view at least this share of the look, the same way.
constexpr float kLeastLookShare = 0.12f;
constexpr int kLookRefinements = 6;

// Unit arm direction: back against the view of this yaw, `elevation` degrees above level.
glm::vec3 armDirection(float yaw, float elevation) {
    const float y = yaw * kDegToRad;
    const float e = elevation * kDegToRad;
    return glm::vec3(-std::cos(y) * std::cos(e), std::sin(e), -std::sin(y) * std::cos(e));
}

// The view's elevation in degrees, up positive.
float pitchOf(const glm::vec3& front) {
    return std::asin(std::clamp(front.y, -1.0f, 1.0f)) / kDegToRad;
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
    const bool settling = !placed_ || elapsed < 0.0f;
    if (settling) {
        raise_ = goalRaise;
        length_ = goal.length;
        clearFor_ = 0.0f;
        pull_ = 0.0f;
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
        // Held while the player looks further its way, the swing stops straight over the cub.
        raise_ = std::clamp(raise_, -kSteepestArm - wanted, kSteepestArm - wanted);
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

    // The player's own look moves the view on every frame it moves. Where the swing would hold
    // the view still (or turn it against the look), the eye follows the look instead: back
    // towards the player's own way, the arm shortening where that way is blocked, as any arm
    // pulled towards a wall comes in; and looking back, towards the swing again.
    const float swing = wanted + raise_;
    auto viewAt = [&](float elevation) {
        const float length =
            elevation == swing ? length_ : std::min(length_, freeLength(elevation));
        return compose(origin, target, yaw, pitch, elevation, length, halfFov);
    };
    if (settling) {
        return remember(viewAt(swing), wanted);
    }
    pull_ = pullWithin(pull_, raise_);
    ArmView view = viewAt(swing + pull_);
    const float look = lastWanted_ - wanted; // degrees the player looked up
    const float way = look > 0.0f ? 1.0f : -1.0f;
    auto gain = [&](const ArmView& v) { return (pitchOf(v.front) - lastViewPitch_) * way; };
    if (look != 0.0f && gain(view) < kLeastLookShare * std::abs(look)) {
        // Looking away from the swing pulls the eye towards the player's way; looking back lets
        // it go towards the swing. The nearest elevation that turns the view by the whole look.
        float held = swing + pull_;
        float far = (look > 0.0f) == (raise_ > 0.0f) ? wanted : swing;
        ArmView farView = viewAt(far);
        if (gain(farView) >= std::abs(look)) {
            for (int i = 0; i < kLookRefinements; ++i) {
                const float middle = 0.5f * (held + far);
                const ArmView middleView = viewAt(middle);
                if (gain(middleView) >= std::abs(look)) {
                    far = middle;
                    farView = middleView;
                } else {
                    held = middle;
                }
            }
        }
        if (gain(farView) > gain(view)) {
            view = farView;
            pull_ = pullWithin(far - swing, raise_);
        }
    }
    return remember(view, wanted);
}

float CameraArm::tiltFor(float taken, float mostTilt) {
    if (taken <= 0.0f) {
        return 0.0f;
    }
    // A player looking up whose arm the floor held up sees the view tilt up by what the floor
    // took, at first one for one, then ever less, so the cub stays in the picture right up to the
    // steepest look; and every degree more of the look still tilts it by a share.
    const float slope = std::min(kLeastTiltSlope, 0.5f * mostTilt / kSteepestArm);
    const float bend = mostTilt - slope * kSteepestArm;
    return slope * taken + bend * (1.0f - std::exp(-taken * (1.0f - slope) / bend));
}

float CameraArm::pullWithin(float pull, float raise) {
    return raise >= 0.0f ? std::clamp(pull, -raise, 0.0f) : std::clamp(pull, 0.0f, -raise);
}

ArmView CameraArm::remember(const ArmView& view, float wanted) {
    lastWanted_ = wanted;
    lastViewPitch_ = pitchOf(view.front);
    return view;
}

ArmView CameraArm::compose(const glm::vec3& origin, const glm::vec3& target, float yaw, float pitch,
                           float elevation, float length, float halfFov) {
    const float wanted = -pitch;
    // A swing held while the player looks further its way stops straight over (or under) the cub.
    elevation = std::clamp(elevation, -kSteepestArm, kSteepestArm);
    const float tilt = tiltFor(std::min(elevation - wanted, pitch), kTiltShare * halfFov);
    ArmView view;
    view.raise = elevation - wanted;
    view.length = length;
    view.eye = origin + length * armDirection(yaw, elevation);
    // The view keeps the player's heading and looks down (or up) at the cub, tilted as below. As
    // the arm comes too close to read the cub by, the view turns to the player's own pitch: at
    // the hide distance it is the cub's own view.
    const glm::vec3 toTarget = target - view.eye;
    // Measured along the heading: from an eye past the cub (the arm stands off a wall in front
    // of it), the cub lies behind the view, beyond straight down, and the view stops there.
    const glm::vec3 ahead = viewDirection(yaw, 0.0f);
    const float across = toTarget.x * ahead.x + toTarget.z * ahead.z;
    const float lookPitch = std::clamp(std::atan2(toTarget.y, across) / kDegToRad, -90.0f, 90.0f);
    // Looking at the cub while it can still be seen, the view turns to the player's own pitch
    // over the last half of its fade.
    const float gone = std::clamp(2.0f * fadeFor(length) - 1.0f, 0.0f, 1.0f);
    const float own = gone * gone * (3.0f - 2.0f * gone);
    const float viewPitch = (1.0f - own) * (lookPitch + tilt) + own * pitch;
    view.front = viewDirection(yaw, std::clamp(viewPitch, -89.0f, 89.0f));
    return view;
}
