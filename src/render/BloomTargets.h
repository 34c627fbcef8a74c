#pragma once
// Bloom: the lit passes draw into a two-attachment target (scene colour, glow); the glow is blurred
// by alternating horizontal/vertical passes (ten in the full frame) between two ping-pong targets
// and composited over the scene, under an exposure, into the window.
//
// The three sizes are one in the full frame. A cheaper quality draws the scene smaller than the
// window and blurs the glow smaller still; the composite is then drawn at the scene's size (the
// glow scaled up smoothly, as a glow is soft anyway) and copied to the window texel by texel, so
// its cost does not grow with the window; into a multisampled window, which cannot take that
// copy, it is drawn at the window's size from the scene's texels instead.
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
    // False when a target cannot be drawn into (each one's line is printed). The scene target is
    // width x height; the blur targets are blurWidth x blurHeight (0: the scene's size); the
    // composite fills outputWidth x outputHeight of the window (0: the scene's size).
    bool createBloomTargets(int32_t width, int32_t height, int32_t blurWidth = 0,
                            int32_t blurHeight = 0, int32_t outputWidth = 0,
                            int32_t outputHeight = 0);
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
    // The composite at the scene's size, when that is smaller than the window's (else 0).
    uint32_t compositeFramebuffer = 0;
    uint32_t compositeTexture = 0;
    int32_t targetWidth = 0; // the scene target's size
    int32_t targetHeight = 0;
    int32_t blurWidth = 0;
    int32_t blurHeight = 0;
    int32_t outputWidth = 0; // the part of the window the composite fills
    int32_t outputHeight = 0;
    int blurPasses = kBlurPasses;
    uint32_t quadVertexArray = 0;
    uint32_t quadVertexBuffer = 0;
};
