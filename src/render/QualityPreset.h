#pragma once
// Quality presets: how much of each costly pass a frame does. `design` is the full frame; the
// others draw the 3D scene at a share of the window's size (scaled up sharply to the window,
// under the menu and hints drawn at full size), blur the glow at a fraction of the scene's size
// with fewer passes, and shade shadows from a smaller cube with fewer taps. Pure numbers: the
// render targets read them, and so can a test without a context.
#include <cstdint>
#include <string>
#include <utility>

enum class Quality { Design, High, Medium, Low };

inline constexpr Quality kQualities[] = {Quality::Design, Quality::High, Quality::Medium,
                                         Quality::Low};

struct QualityPreset {
    float renderScale = 1.0f;      // the scene's share of the window's width and height
    int bloomDivisor = 1;          // the glow is blurred at the scene's size divided by this
    int blurPasses = 10;           // alternating horizontal and vertical, starting horizontal
    uint32_t shadowMapSize = 2048; // texels on a side of each shadow cube face
    int shadowTaps = 8;            // depth comparisons per shaded pixel (8, 4 or 2)
    int shadowInterval = 1;        // the shadow cube is drawn again every this many frames
};

const QualityPreset& qualityPreset(Quality quality);
// The name the settings file and the menu use: "design", "high", "medium", "low".
const char* qualityName(Quality quality);
// The name players read in the menu and notices: "Full" for the design's picture, "High",
// "Medium", "Low".
const char* qualityTitle(Quality quality);
// A name as above, in any case; false (and `quality` untouched) for anything else.
bool qualityFromName(const std::string& name, Quality& quality);

// The size the 3D scene is drawn at for a window (or drawable) of `window`: the render scale of
// each side, rounded, never below one pixel. The window's own size at a scale of 1.
std::pair<int, int> sceneSize(std::pair<int, int> window, const QualityPreset& preset);
// The size the glow is blurred at for a scene of `scene`, never below one pixel.
std::pair<int, int> bloomSize(std::pair<int, int> scene, const QualityPreset& preset);
