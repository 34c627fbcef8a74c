#pragma once
// Bloom: the lit passes draw into a two-attachment target (scene colour, glow); the glow is blurred
// by ten alternating horizontal/vertical passes between two ping-pong targets and composited over
// the scene, under an exposure, into the window.
//
// Per frame: bindForScene(); lit draws; unbind(); blurAndComposite(blur, final); unbind().
#include <array>
#include <cstdint>

class PassTimer;
class Shader;

constexpr int kBlurPasses = 10;
constexpr float kBloomExposure = 1.0f;

class BloomTargets {
public:
    // False when a target cannot be drawn into (each one's line is printed).
    bool createBloomTargets(int32_t width, int32_t height);
    // Binds the scene target and clears both colours (to the clear colour in force) and depth.
    void bindForScene() const;
    static void unbind();
    // With a timer, the blur and the composite are timed as two passes.
    void blurAndComposite(const Shader& blur, const Shader& final, PassTimer* timer = nullptr);
    // The full-screen quad as a triangle strip; built on first use.
    void drawQuad();
    void releaseTargets();

    uint32_t sceneFramebuffer = 0;
    uint32_t depthRenderbuffer = 0;
    std::array<uint32_t, 2> pingpongFramebuffers{};
    std::array<uint32_t, 2> pingpongTextures{};
    std::array<uint32_t, 2> colorTextures{};
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    uint32_t quadVertexArray = 0;
    uint32_t quadVertexBuffer = 0;
};
