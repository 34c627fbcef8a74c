// The shadow cube map: its face matrices, its target, and the shadows it casts.
#include "render/ShadowMap.h"
#include "RenderFixtures.h"
#include "render/Shader.h"
#include "support/GlContext.h"
#include "support/TestUtil.h"

#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

TEST(ShadowFaces, NearZeroProjectionAndTheSixFaceViews) {
    ShadowMap shadowMap;
    shadowMap.nearPlane = 0.0f;
    shadowMap.farPlane = 100.0f;
    const glm::vec3 light(7.9922f, 50.0f, -4.0616f);
    shadowMap.buildFaceMatrices(light);
    const glm::mat4& p = shadowMap.shadowProjection;
    EXPECT_EQ(p[0], glm::vec4(1, 0, 0, 0));
    EXPECT_EQ(p[1], glm::vec4(0, 1, 0, 0));
    EXPECT_EQ(p[2], glm::vec4(0, 0, -1, -1));
    EXPECT_EQ(p[3], glm::vec4(0, 0, 0, 0));

    // Each face looks down its own axis: a point one unit along it lands in the face's centre,
    // and the face's up vector points to clip-space +y.
    const glm::vec3 directions[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                     {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    const glm::vec3 ups[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1},
                              {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
    for (int i = 0; i < 6; ++i) {
        const glm::vec4 ahead = shadowMap.faceMatrices[i] * glm::vec4(light + directions[i], 1.0f);
        EXPECT_NEAR(ahead.x, 0.0f, 1e-5f) << i;
        EXPECT_NEAR(ahead.y, 0.0f, 1e-5f) << i;
        EXPECT_NEAR(ahead.w, 1.0f, 1e-5f) << i;
        const glm::vec4 up =
            shadowMap.faceMatrices[i] * glm::vec4(light + directions[i] + ups[i] * 0.5f, 1.0f);
        EXPECT_NEAR(up.y / up.w, 0.5f, 1e-5f) << i;
        EXPECT_NEAR(up.x / up.w, 0.0f, 1e-5f) << i;
        EXPECT_EQ(shadowMap.faceMatrices[i], p * glm::lookAt(light, light + directions[i], ups[i]))
            << i;
    }
    // Rebuilding replaces the six, never adds to them.
    const auto before = shadowMap.faceMatrices;
    shadowMap.buildFaceMatrices(light);
    EXPECT_EQ(shadowMap.faceMatrices, before);
}

class ShadowTarget : public GlTest {};

TEST_F(ShadowTarget, CubeMapFramebufferIsCompleteAndLayered) {
    ShadowMap shadowMap;
    CaptureStdout capture;
    shadowMap.createShadowMap(0.0f, 100.0f);
    EXPECT_EQ(capture.text(), "");
    glBindFramebuffer(GL_FRAMEBUFFER, shadowMap.depthFramebuffer);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GLint layered = GL_FALSE;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_LAYERED, &layered);
    EXPECT_EQ(layered, GL_TRUE);
    GLint width = 0;
    glBindTexture(GL_TEXTURE_CUBE_MAP, shadowMap.cubeTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 2048);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteTextures(1, &shadowMap.cubeTexture);
    glDeleteFramebuffers(1, &shadowMap.depthFramebuffer);
}

TEST_F(ShadowTarget, AnIncompleteFramebufferIsReportedAndTheFrameGoesOn) {
    GLuint empty = 0;
    glGenFramebuffers(1, &empty);
    glBindFramebuffer(GL_FRAMEBUFFER, empty); // no attachment at all
    ShadowMap shadowMap;
    shadowMap.mapWidth = shadowMap.mapHeight = 16;
    shadowMap.createShadowMap(0.0f, 100.0f);
    shadowMap.buildFaceMatrices(glm::vec3(0.0f));
    Shader depth = loadGameShader("depth");
    glBindFramebuffer(GL_FRAMEBUFFER, empty);
    CaptureStdout capture;
    shadowMap.beginDepthPass(depth, glm::vec3(0.0f));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Framebuffer not complete"});
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), shadowMap.depthFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &empty);
    depth.destroy();
}
