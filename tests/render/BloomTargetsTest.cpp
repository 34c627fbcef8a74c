// The bloom targets: complete framebuffers, the blur's source and order, and glow that spreads.
#include "render/BloomTargets.h"
#include "HiddenGlContext.h"
#include "RenderFixtures.h"
#include "render/shader/Shader.h"
#include "support/GlContext.h"
#include "support/TestUtil.h"

#include <GLFW/glfw3.h>
#include <cmath>
#include <glad/gl.h>

namespace {
constexpr int kSize = 64;

GLint binding(GLenum unit) {
    glActiveTexture(unit);
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

float textureRed(GLuint texture, int x, int y) {
    std::vector<float> texels(kSize * kSize * 3);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, texels.data());
    return texels[static_cast<size_t>((y * kSize + x) * 3)];
}

// The window's framebuffer after the composite (drawn at the bottom-left kSize x kSize).
float windowRed(int x, int y) {
    return readPixel(0, 0, x, y).r;
}

// Draws a square of the given colours into the scene target's two attachments.
void drawSquare(BloomTargets& targets, const glm::vec3& scene, const glm::vec3& glow,
                float halfSize) {
    static const char* kSource = R"(#shader vertex
#version 330 core
layout (location = 0) in vec3 aPos;
uniform float halfSize;
void main() { gl_Position = vec4(aPos.xy * halfSize, 0.0, 1.0); }
#shader fragment
#version 330 core
layout (location = 0) out vec4 FragColor;
layout (location = 1) out vec4 BrightColor;
uniform vec3 scene;
uniform vec3 glow;
void main() { FragColor = vec4(scene, 1.0); BrightColor = vec4(glow, 1.0); }
)";
    ScratchDir dir;
    Shader flat(dir.write("flat.shader", kSource));
    flat.setFloat("halfSize", halfSize);
    flat.setVec3("scene", scene);
    flat.setVec3("glow", glow);
    targets.drawQuad();
    flat.destroy();
}

class Bloom : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        blur = loadGameShader("blur");
        blur.setInt("image", 0);
        final = loadGameShader("bloom_final");
        final.setInt("scene", 0);
        final.setInt("bloomBlur", 1);
        CaptureStdout capture;
        targets.createBloomTargets(kSize, kSize);
        creationLines = capture.text();
        glViewport(0, 0, kSize, kSize);
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override {
        targets.releaseTargets();
        blur.destroy();
        final.destroy();
        glClearColor(0, 0, 0, 0);
    }
    Shader blur;
    Shader final;
    BloomTargets targets;
    std::string creationLines;
};
} // namespace

TEST_F(Bloom, EveryTargetIsCompleteWithTwoSceneColours) {
    EXPECT_EQ(creationLines, "");
    for (GLuint framebuffer : {targets.sceneFramebuffer, targets.pingpongFramebuffers[0],
                               targets.pingpongFramebuffers[1]}) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
                  static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, targets.sceneFramebuffer);
    GLint second = 0;
    glGetIntegerv(GL_DRAW_BUFFER1, &second);
    EXPECT_EQ(second, GL_COLOR_ATTACHMENT1);
    BloomTargets::unbind();
}

TEST_F(Bloom, BlurStartsFromTheGlowAndTheCompositeReadsPingPongZero) {
    glClearColor(0, 0, 0, 0);
    targets.bindForScene();
    // Scene black everywhere; glow only in the middle. Reading the scene colour instead of the
    // glow would leave every blur target black.
    drawSquare(targets, glm::vec3(0.0f), glm::vec3(1.0f), 0.25f);
    BloomTargets::unbind();
    glActiveTexture(GL_TEXTURE3); // whatever the frame left active
    targets.blurAndComposite(blur, final);
    EXPECT_EQ(binding(GL_TEXTURE0), static_cast<GLint>(targets.colorTextures[0]));
    EXPECT_EQ(binding(GL_TEXTURE1), static_cast<GLint>(targets.pingpongTextures[0]));
    GLint horizontal = -1;
    glGetUniformiv(blur.programId, glGetUniformLocation(blur.programId, "horizontal"), &horizontal);
    EXPECT_EQ(horizontal, 0); // the tenth pass, the one that wrote ping-pong texture 0
    EXPECT_GT(textureRed(targets.pingpongTextures[0], kSize / 2, kSize / 2), 0.5f);
    EXPECT_GT(windowRed(kSize / 2, kSize / 2), 0.3f);
    BloomTargets::unbind();
}

TEST_F(Bloom, GlowSpreadsPastABrightObjectsEdge) {
    glClearColor(0, 0, 0, 0);
    targets.bindForScene();
    // A square from 24 to 40 in both directions, glowing as bright as it is.
    drawSquare(targets, glm::vec3(1.0f), glm::vec3(1.0f), 0.25f);
    BloomTargets::unbind();
    targets.blurAndComposite(blur, final);
    const float centre = windowRed(32, 32);
    const float justOutside = windowRed(32, 43);
    const float diagonalOutside = windowRed(43, 43);
    const float farAway = windowRed(2, 2);
    EXPECT_GT(centre, 0.9f);
    EXPECT_GT(justOutside, 0.05f) << "no glow past the edge";
    EXPECT_GT(diagonalOutside, 0.01f) << "the blur is not two-dimensional";
    EXPECT_LT(justOutside, centre);
    EXPECT_EQ(farAway, 0.0f);
    // Symmetric: the glow reaches as far left as right, as far down as up.
    EXPECT_NEAR(windowRed(20, 32), windowRed(43, 32), 1.5f / 255.0f);
    EXPECT_NEAR(windowRed(32, 20), windowRed(32, 43), 1.5f / 255.0f);
    BloomTargets::unbind();
}

TEST_F(Bloom, ANothingFrameCompositesTheClearedGreyUnderTheExposureCurve) {
    glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
    targets.bindForScene();
    BloomTargets::unbind();
    targets.blurAndComposite(blur, final);
    // Grey scene plus grey glow = 1.0 under exposure 1, scaled so 2.0 would be white.
    const float expected = (1.0f - std::exp(-1.0f)) / (1.0f - std::exp(-2.0f));
    EXPECT_NEAR(windowRed(10, 50), expected, 2.0f / 255.0f);
    BloomTargets::unbind();
}

TEST_F(Bloom, AHitFlashesTheEdgesRedAndLeavesTheMiddleClear) {
    struct Case {
        float flash;
        bool redCorners;
    };
    for (const Case& c : {Case{0.0f, false}, Case{0.5f, true}, Case{1.0f, true}}) {
        SCOPED_TRACE(c.flash);
        glClearColor(0, 0, 0, 0);
        targets.bindForScene();
        drawSquare(targets, glm::vec3(0.3f), glm::vec3(0.0f), 1.0f); // a plain grey scene
        BloomTargets::unbind();
        final.use();
        final.setFloat("hurtFlash", c.flash);
        targets.blurAndComposite(blur, final);
        const glm::vec4 middle = readPixel(0, 0, kSize / 2, kSize / 2);
        const glm::vec4 corner = readPixel(0, 0, 1, 1);
        // The middle, where the cub is, keeps its colour whatever the flash.
        EXPECT_NEAR(middle.r, middle.g, 1.5f / 255.0f);
        EXPECT_NEAR(middle.g, middle.b, 1.5f / 255.0f);
        if (c.redCorners) {
            EXPECT_GT(corner.r, corner.g + 0.2f * c.flash);
        } else {
            EXPECT_NEAR(corner.r, corner.g, 1.5f / 255.0f);
        }
        BloomTargets::unbind();
    }
    final.use();
    final.setFloat("hurtFlash", 0.0f);
}

class ScaledBloom : public GlTest {};

TEST_F(ScaledBloom, ASmallerSceneReachesTheWindowInBlocksWithOrWithoutMultisampling) {
    // A quarter-size scene in a window whose framebuffer has no samples (the game's) or four (a
    // driver forcing multisampling): the scene must fill the window either way, texel by texel.
    constexpr int kScene = 16;
    constexpr int kWindow = 64;
    for (int samples : {0, 4}) {
        SCOPED_TRACE(std::to_string(samples) + " samples");
        GLFWwindow* window = openHiddenGlContext(kWindow, kWindow, "oskra-bloom", samples);
        ASSERT_NE(window, nullptr);
        GLint windowSamples = -1;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &windowSamples);
        EXPECT_EQ(windowSamples > 0, samples > 0);
        {
            Shader blur = loadGameShader("blur");
            blur.setInt("image", 0);
            Shader final = loadGameShader("bloom_final");
            final.setInt("scene", 0);
            final.setInt("bloomBlur", 1);
            BloomTargets targets;
            CaptureStdout capture;
            EXPECT_TRUE(targets.createBloomTargets(kScene, kScene, kScene / 2, kScene / 2, kWindow,
                                                   kWindow));
            EXPECT_EQ(capture.text(), "");
            EXPECT_EQ(targets.compositeFramebuffer != 0, samples == 0);
            // The scene's left half white, its right half black; no glow.
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            targets.bindForScene();
            const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, kScene / 2, kScene);
            glClearBufferfv(GL_COLOR, 0, white);
            glDisable(GL_SCISSOR_TEST);
            BloomTargets::unbind();
            targets.blurAndComposite(blur, final);
            BloomTargets::unbind();
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            for (int y : {0, kWindow / 2, kWindow - 1}) {
                EXPECT_GT(windowRed(0, y), 0.6f);
                EXPECT_GT(windowRed(kWindow / 2 - 1, y), 0.6f); // the last white texel's block
                EXPECT_LT(windowRed(kWindow / 2, y), 0.1f);     // the first black texel's block
                EXPECT_LT(windowRed(kWindow - 1, y), 0.1f);
            }
            targets.releaseTargets();
            blur.destroy();
            final.destroy();
        }
        glfwDestroyWindow(window);
        glfwMakeContextCurrent(sharedGlWindow());
    }
    glClearColor(0, 0, 0, 0);
}
