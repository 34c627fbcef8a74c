#pragma once
// How frame time becomes the cub's moves and the physics steps. The cub moves once per fixed
// physics step and the world then steps, so the same sequence of moves and steps runs at every
// frame rate: a fast frame often runs no step at all, a slow one several. A step is taken as soon
// as a frame reaches into it, and the cub is drawn blended between its last two steps by how far
// the frame time has got through the newest one, so it glides at any refresh rate.
// At most kMaxStepsPerFrame steps run in one frame and the rest of a longer frame is dropped: a
// hitch (a dragged window, a busy machine) slows the game down instead of throwing the cub across
// the level or piling up steps that make the next frame slower still.

// The world's fixed step.
constexpr float kStepSize = 1.0f / 60.0f;
// A tenth of a second at 60 steps a second.
constexpr int kMaxStepsPerFrame = 6;
// The most frame time that counts for what runs on the frame's own clock instead of the steps
// (the free camera's flight, the pad's look), so a hitch turns or flies it no further than the
// steps' bound lets the cub walk.
constexpr float kLongestCountedFrame = kMaxStepsPerFrame * kStepSize;

struct StepClock {
    double ahead = 0.0; // how far the steps already run reach past the frame time, in seconds
};

// Adds one frame's time and returns how many whole steps to run now (0 ... kMaxStepsPerFrame).
int stepsForFrame(StepClock& clock, float frameTime, float stepSize);
// How far the frame time has got through the newest step: 1 at its end, near 0 at its start.
float drawBlend(const StepClock& clock, float stepSize);
// The frame time, at most kLongestCountedFrame; 0 for a clock that stood still or went back.
float boundedFrameTime(float frameTime);
