#pragma once
// Omnidirectional shadows from one point light: a depth cube map filled in a single layered pass
// (the depth program's geometry stage sends each triangle to the six faces).
//
// Per frame: buildFaceMatrices(L); beginDepthPass(depth, L); draw the static casters;
// beginSkinnedCasters(depth); draw the characters; endDepthPass(...). The lit programs then read
// cubeTexture through setupShadowedLighting.
//
// Depth convention shared with the shadowed lit programs: the geometry stage replaces the faces'
// near-0 depth terms with a near plane of kShadowDepthNear, so the cube holds ordinary
// perspective depth and the depth program writes no gl_FragDepth.
#include "render/lighting/ShadowRefresh.h"

#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class Shader;

constexpr uint32_t kShadowMapSize = 2048;
// Depth comparisons per shaded pixel in the shadowed lit programs ("shadowTaps"): at most 8.
constexpr int kShadowTaps = 8;
// Mirrors SHADOW_NEAR in Shader/depth.shader and the three shadowed lit programs.
constexpr float kShadowDepthNear = 0.5f;

class ShadowMap {
public:
    void createShadowMap(float near, float far);
    // Makes the cube anew at `size` texels a side (a quality change); nothing when it is that size.
    void resizeCube(uint32_t size);
    void releaseShadowMap();
    // Pure maths: fills shadowProjection and the six face matrices (+X, -X, +Y, -Y, +Z, -Z).
    void buildFaceMatrices(const glm::vec3& lightPos);
    // Whether this drawn frame draws the casters into the cube: every `interval`-th frame, and
    // always the first frame after the cube was made. Call once per drawn frame.
    bool redrawDue(int interval);
    // Makes depth current on the cube's framebuffer with static (unskinned) casters selected.
    void beginDepthPass(const Shader& depthShader, const glm::vec3& lightPos) const;
    // Switches the depth program to skinning with the bones the characters upload.
    static void beginSkinnedCasters(const Shader& depthShader);
    // Checks the cube's framebuffer, then returns to the window's, sized and cleared.
    static void endDepthPass(int32_t viewportWidth, int32_t viewportHeight);

    uint32_t mapWidth = kShadowMapSize;
    uint32_t mapHeight = kShadowMapSize;
    uint32_t depthFramebuffer = 0;
    uint32_t cubeTexture = 0;
    glm::mat4 shadowProjection{1.0f};
    std::array<glm::mat4, 6> faceMatrices{};
    float farPlane = 0.0f;
    float nearPlane = 0.0f;
    int filterTaps = kShadowTaps; // what the lit programs read the cube with
    ShadowRefresh refresh;
    bool cubeRemade = false; // made since the casters were last drawn into it
};
