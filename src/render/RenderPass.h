#pragma once
// The frame's render passes as the frame-time figures name them, in the order a frame runs them,
// and one frame's GPU time of each.
#include <array>
#include <cstdint>

enum class RenderPass { Shadow, Scene, Blur, Composite, Hud };
inline constexpr int kRenderPassCount = static_cast<int>(RenderPass::Hud) + 1;

// As the timedemo prints them and the overlay shows them.
inline constexpr const char* kRenderPassNames[kRenderPassCount] = {"shadow", "lit scene", "blur",
                                                                   "composite", "HUD"};
// The frame-times file's column names.
inline constexpr const char* kRenderPassColumns[kRenderPassCount] = {
    "shadow_ms", "scene_ms", "blur_ms", "composite_ms", "hud_ms"};

using PassTimes = std::array<double, kRenderPassCount>;

// One frame's passes, in milliseconds; a pass the frame did not time is 0 and not measured.
struct PassSample {
    uint64_t frame = 0;
    PassTimes ms{};
    std::array<bool, kRenderPassCount> measured{};
};
