/*
 * Keeps the picture sized to the window. Each frame, followFramebuffer works out the drawing size
 * and, when it changed and the GL limits allow it, writes it into the renderer's viewport and the
 * camera's aspect. fitRenderTargets later reads that viewport back. It applies the preset's shadow
 * and blur settings on every call and rebuilds the bloom targets only when a size differs. The
 * viewport is the state they share, so followFramebuffer must run before fitRenderTargets for a
 * resize to reach the targets in the same frame.
 */
#include "app/FramebufferFit.h"

#include "app/input/InputState.h"
#include "app/options/Settings.h"
#include "physics/camera/Camera.h"
#include "render/BloomTargets.h"
#include "render/Renderer.h"
#include "render/lighting/ShadowMap.h"

#include <algorithm>

std::pair<int, int> drawingSize(const InputState& input, std::pair<int, int> last) {
    // A negative side means the drawable size is not known yet, so the settings' width and height
    // are used.
    if (input.framebufferWidth < 0 || input.framebufferHeight < 0) {
        return {input.width, input.height};
    }
    // Here both sides are at least 0, so this catches a window with either side exactly 0.
    if (input.framebufferWidth <= 0 || input.framebufferHeight <= 0) {
        return last; // minimised: nothing is shown, keep what there is
    }
    // Each side is clamped on its own: 10000 x 800 becomes kMaxWindowSide x 800.
    return {std::min(input.framebufferWidth, kMaxWindowSide),
            std::min(input.framebufferHeight, kMaxWindowSide)};
}

void followFramebuffer(const InputState& input, Renderer& renderer, Camera& camera,
                       const std::function<GlSizeLimits()>& limits) {
    const std::pair<int, int> last{static_cast<int>(renderer.viewportWidth),
                                   static_cast<int>(renderer.viewportHeight)};
    const std::pair<int, int> size = drawingSize(input, last);
    // A rejected size leaves the viewport as it was, so the next frame sees the same difference
    // and asks the limits again.
    if (size.first <= 0 || size.second <= 0 || size == last ||
        !sizeFits(size.first, size.second, limits())) {
        return;
    }
    renderer.viewportWidth = static_cast<uint32_t>(size.first);
    renderer.viewportHeight = static_cast<uint32_t>(size.second);
    // For example, 1920 x 1080 gives an aspect of about 1.778.
    camera.aspect = static_cast<float>(size.first) / static_cast<float>(size.second);
}

void fitRenderTargets(BloomTargets& bloom, ShadowMap& shadowMap, const Renderer& renderer,
                      const QualityPreset& preset) {
    // The preset's shadow size, taps and blur passes are applied on every call, before any size
    // check.
    shadowMap.resizeCube(preset.shadowMapSize);
    shadowMap.filterTaps = preset.shadowTaps;
    bloom.blurPasses = preset.blurPasses;
    const std::pair<int, int> window{static_cast<int>(renderer.viewportWidth),
                                     static_cast<int>(renderer.viewportHeight)};
    // A zero viewport keeps whatever targets exist rather than building empty ones.
    if (window.first <= 0 || window.second <= 0) {
        return;
    }
    const std::pair<int, int> scene = sceneSize(window, preset);
    const std::pair<int, int> blur = bloomSize(scene, preset);
    // All six sizes must match to skip; a change in the window size alone also triggers a rebuild.
    if (bloom.targetWidth == scene.first && bloom.targetHeight == scene.second &&
        bloom.blurWidth == blur.first && bloom.blurHeight == blur.second &&
        bloom.outputWidth == window.first && bloom.outputHeight == window.second) {
        return;
    }
    // The quad survives; the framebuffers and their textures are made again at the new sizes.
    bloom.releaseTargets();
    bloom.createBloomTargets(scene.first, scene.second, blur.first, blur.second, window.first,
                             window.second);
}
