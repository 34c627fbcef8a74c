#pragma once
// A slowed game: each frame feeds the world only a share of its time, on the same fixed step, so
// play is the same at every frame rate and only its pace changes. The time held back is kept, so
// the physics side's time stamps (jump intervals, the cowboy's grace time) and the characters'
// poses run at the world's pace too.
#include "physics/step/Clock.h"

#include <memory>

struct HeldBackTime {
    double seconds = 0.0; // frame time the world was not fed, since the start
};

// The share of a frame's time the world lives at `speed` (1: all of it), keeping the rest in
// `heldBack`.
float gameTimeOf(float frameTime, float speed, HeldBackTime& heldBack);
// `base` less the time held back so far.
SecondsClock slowedClock(SecondsClock base, std::shared_ptr<const HeldBackTime> heldBack);
