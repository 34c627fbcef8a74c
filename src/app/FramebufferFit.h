#pragma once
// The picture follows the window: the scene's viewport, the camera's aspect and the bloom targets
// take the size of the window's drawable area, not the size the settings asked for, so a window
// the player resizes, or full screen at a size the monitor does not offer, is filled.
#include "render/QualityPreset.h"
#include "render/RenderLimits.h"

#include <functional>
#include <utility>

class BloomTargets;
class Camera;
class Renderer;
class ShadowMap;
struct InputState;

// The size to draw at: the window's drawable size once it is known, else the settings' size;
// at most kMaxWindowSide a side; a minimised window (0 x 0) keeps the last size.
std::pair<int, int> drawingSize(const InputState& input, std::pair<int, int> last);

// Points the renderer's projection and the camera's lens at the drawing size, unless the GL
// context cannot render at it (`limits` is asked only when the size changes): then the last size
// stays, as the window's start-up size falls back.
void followFramebuffer(const InputState& input, Renderer& renderer, Camera& camera,
                       const std::function<GlSizeLimits()>& limits);

// Makes the render targets what the quality asks for at the renderer's viewport size: the scene
// target at its share of the window, the blur targets a fraction of that, the shadow cube at its
// size; a target is rebuilt only when its size changed. The projection keeps the window's aspect,
// which the scaled scene shares (to the rounding of a pixel), as it fills the whole window.
void fitRenderTargets(BloomTargets& bloom, ShadowMap& shadowMap, const Renderer& renderer,
                      const QualityPreset& preset);
