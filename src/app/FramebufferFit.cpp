#include "app/FramebufferFit.h"

#include "app/InputState.h"
#include "app/Settings.h"
#include "physics/Camera.h"
#include "render/BloomTargets.h"
#include "render/Renderer.h"

#include <algorithm>

std::pair<int, int> drawingSize(const InputState& input, const Settings& settings,
                                std::pair<int, int> last) {
    if (input.framebufferWidth < 0 || input.framebufferHeight < 0) {
        return {settings.width, settings.height};
    }
    if (input.framebufferWidth <= 0 || input.framebufferHeight <= 0) {
        return last; // minimised: nothing is shown, keep what there is
    }
    return {std::min(input.framebufferWidth, kMaxWindowSide),
            std::min(input.framebufferHeight, kMaxWindowSide)};
}

void followFramebuffer(const InputState& input, const Settings& settings, Renderer& renderer,
                       Camera& camera, const std::function<GlSizeLimits()>& limits) {
    const std::pair<int, int> last{static_cast<int>(renderer.viewportWidth),
                                   static_cast<int>(renderer.viewportHeight)};
    const std::pair<int, int> size = drawingSize(input, settings, last);
    if (size.first <= 0 || size.second <= 0 || size == last ||
        !sizeFits(size.first, size.second, limits())) {
        return;
    }
    renderer.viewportWidth = static_cast<uint32_t>(size.first);
    renderer.viewportHeight = static_cast<uint32_t>(size.second);
    camera.aspect = static_cast<float>(size.first) / static_cast<float>(size.second);
}

void fitBloomTargets(BloomTargets& bloom, const Renderer& renderer) {
    const auto width = static_cast<int32_t>(renderer.viewportWidth);
    const auto height = static_cast<int32_t>(renderer.viewportHeight);
    if (width <= 0 || height <= 0 || (bloom.targetWidth == width && bloom.targetHeight == height)) {
        return;
    }
    // The quad survives; the framebuffers and their textures are made again at the new size.
    bloom.releaseTargets();
    bloom.createBloomTargets(width, height);
}
