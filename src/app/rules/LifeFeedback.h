#pragma once
// What the player sees and hears when life changes: a hit flashes the screen's edges red and
// leaves a fading trail on the life bar where the lost life was; food makes the bar glow. Pure
// bookkeeping on the frame's time, so it runs the same at any frame rate, except that a hit's
// flash and trail last at least kShownFrames drawn frames: at one frame a second the flash would
// otherwise end between two of them.
#include <cstdint>

enum class LifeChange { None, Hurt, Fed };

struct LifeFeedback {
    static constexpr float kFlashSeconds = 0.45f;    // the red vignette fades out over this
    static constexpr float kTrailHoldSeconds = 0.3f; // the lost part stays this long ...
    static constexpr float kTrailSpeed = 1.2f;       // ... then shrinks by this much bar a second
    static constexpr float kGlowSeconds = 0.8f;      // the bar's glow after eating
    static constexpr int kShownFrames = 2;           // frames a hit shows in, however slow
    static constexpr float kHeldFlash = 0.6f;        // the flash's least strength in them

    // Once per drawn frame: compares life with the last frame's and moves the effects on by the
    // frame's time.
    LifeChange observe(int32_t life, float seconds);
    // A new game: no effects, life as given.
    void reset(int32_t life);

    int32_t lastLife = 100;
    float flash = 0.0f;     // red vignette, 0 ... 1
    float trail = 1.0f;     // life fraction the trail reaches (never below the bar)
    float trailHold = 0.0f; // seconds before the trail starts to shrink
    float glow = 0.0f;      // the bar's glow, 0 ... 1
    int framesSinceHit = kShownFrames;
};
