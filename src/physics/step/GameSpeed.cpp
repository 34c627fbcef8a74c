/*
 * Slows game time by a speed factor and keeps a running total of the time not fed to the world.
 */
#include "physics/step/GameSpeed.h"

#include <utility>

float gameTimeOf(float frameTime, float speed, HeldBackTime& heldBack) {
    // Full speed and non-positive frames pass through unchanged.
    if (speed >= 1.0f || !(frameTime > 0.0f)) {
        return frameTime;
    }
    const float gameTime = frameTime * speed;
    // At speed 0.5, a 0.02 s frame yields 0.01 and holds back 0.01.
    heldBack.seconds += static_cast<double>(frameTime) - static_cast<double>(gameTime);
    return gameTime;
}

SecondsClock slowedClock(SecondsClock base, std::shared_ptr<const HeldBackTime> heldBack) {
    // Reads heldBack on every call, so later hold-backs show up.
    return [base = std::move(base), heldBack = std::move(heldBack)] {
        return static_cast<float>(static_cast<double>(base()) - heldBack->seconds);
    };
}
