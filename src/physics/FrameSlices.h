#pragma once
// How one frame's time is simulated: in equal slices no longer than a physics step, so the cub
// moves and the world steps in turn at any frame rate, and never more than kMaxSimulatedFrame of
// it, so a hitch (a dragged window, a busy machine) slows the game down instead of throwing the
// cub across the level or piling up physics steps.

// A frame longer than this (below 10 frames per second) simulates only this much.
constexpr float kMaxSimulatedFrame = 0.1f;

struct FrameSlices {
    int count = 1;
    float length = 0.0f; // seconds each
};

// Slices of at most stepSize covering min(frameTime, kMaxSimulatedFrame); one empty slice for a
// frame of no time.
FrameSlices sliceFrame(float frameTime, float stepSize);
