#pragma once
// Drawn frames as the tests read them back: the bound framebuffer's pixels, and the reference
// frame of the paused spawn that the game's frames are held to.
#include <cstddef>
#include <utility>
#include <vector>

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // bottom row first, as GL reads them
};

// The bound framebuffer's pixels from its lower-left corner.
Pixels readBound(int width, int height);
// The window's (the default framebuffer's) pixels from its lower-left corner.
Pixels readWindowPixels(int width, int height);

// How many pixels of two RGB pictures of the same size differ.
size_t differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);

// How many different colours the top row and the right-hand column hold: a picture that fills the
// window corner to corner has many, a clear colour one.
std::pair<size_t, size_t> edgeColours(const Pixels& p);

// The frame the game drew of the cub settled at the spawn, the hazard markers shown and the game
// paused, at 320x180, before the menu and the quality presets existed
// (tests/data/frames/paused-spawn-320x180.png); empty when the file cannot be read.
Pixels pausedSpawnReference();
