#pragma once
// The picture follows the window: the scene's viewport, the camera's aspect and the bloom targets
// take the size of the window's drawable area, not the size the settings asked for, so a window
// the player resizes, or full screen at a size the monitor does not offer, is filled.
#include "render/RenderLimits.h"

#include <functional>
#include <utility>

class BloomTargets;
class Camera;
class Renderer;
struct InputState;
struct Settings;

// The size to draw at: the window's drawable size once it is known, else the settings' size;
// at most kMaxWindowSide a side; a minimised window (0 x 0) keeps the last size.
std::pair<int, int> drawingSize(const InputState& input, const Settings& settings,
                                std::pair<int, int> last);

// Points the renderer's projection and the camera's lens at the drawing size, unless the GL
// context cannot render at it (`limits` is asked only when the size changes): then the last size
// stays, as the window's start-up size falls back.
void followFramebuffer(const InputState& input, const Settings& settings, Renderer& renderer,
                       Camera& camera, const std::function<GlSizeLimits()>& limits);

// Makes the bloom targets the renderer's viewport size, rebuilding them when it changed.
void fitBloomTargets(BloomTargets& bloom, const Renderer& renderer);
