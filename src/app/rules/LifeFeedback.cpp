/*
 * Turns the life value seen each frame into fading feedback: a flash after a hit, a glow after
 * food, and a trail that holds at the pre-hit fraction and then falls. observe compares each value
 * with the last one seen, and reset starts over from a given life.
 */
#include "app/rules/LifeFeedback.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kFullLife = 100.0f;

// Life 150 gives 1 and life -20 gives 0.
float fractionOf(int32_t life) {
    return std::clamp(static_cast<float>(life) / kFullLife, 0.0f, 1.0f);
}
} // namespace

LifeChange LifeFeedback::observe(int32_t life, float seconds) {
    const float dt = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    // Worked out before the counter moves: for kShownFrames frames after a hit, the flash stays at
    // least kHeldFlash and the trail does not fall.
    const bool stillShowing = framesSinceHit + 1 < kShownFrames;
    framesSinceHit = std::min(framesSinceHit + 1, kShownFrames);
    flash = std::max(0.0f, flash - dt / kFlashSeconds);
    glow = std::max(0.0f, glow - dt / kGlowSeconds);
    const float held = std::min(trailHold, dt);
    trailHold -= held;
    if (stillShowing) {
        flash = std::max(flash, kHeldFlash);
    } else {
        // The trail falls only for the part of the frame past the hold.
        trail -= kTrailSpeed * (dt - held);
    }

    LifeChange change = LifeChange::None;
    if (life < lastLife) {
        change = LifeChange::Hurt;
        flash = 1.0f;
        framesSinceHit = 0;
        // The trail starts from what the bar showed before the hit (or where it still was).
        trail = std::max(trail, fractionOf(lastLife));
        trailHold = kTrailHoldSeconds;
    } else if (life > lastLife) {
        change = LifeChange::Fed;
        glow = 1.0f;
    }
    lastLife = life;
    // The trail never drops below the bar's current fraction.
    trail = std::max(trail, fractionOf(life));
    return change;
}

void LifeFeedback::reset(int32_t life) {
    *this = LifeFeedback{};
    lastLife = life;
    trail = fractionOf(life);
}
