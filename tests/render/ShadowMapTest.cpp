// The shadow cube map: its face matrices, its target, and the shadows it casts.
#include "render/lighting/ShadowMap.h"
#include "RenderFixtures.h"
#include "render/shader/Shader.h"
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

namespace {
// A floor 3 below lamp 2 with a unit box on it; the shadow light stands up and to the -x side,
// so the box throws its shadow towards +x.
const glm::vec3 kFloorCentre(7.9922f, 8.784f, -4.0616f);
const glm::vec3 kBoxMin = kFloorCentre + glm::vec3(-0.5f, 0.0f, -0.5f);
const glm::vec3 kBoxMax = kFloorCentre + glm::vec3(0.5f, 1.0f, 0.5f);
const glm::vec3 kShadowLight = kFloorCentre + glm::vec3(-3.0f, 6.0f, 0.0f);

// Where the box top's far edge lands on the floor, seen from the light.
float shadowEndX() {
    const float height = kShadowLight.y - kFloorCentre.y;
    return kShadowLight.x + (kBoxMax.x - kShadowLight.x) * height / (height - 1.0f);
}
} // namespace

TEST_F(ShadowTarget, AnOccluderDarkensTheFloorBehindItWithoutAcneOrGap) {
    const int width = 200, height = 150;
    SceneRig rig(width, height);
    rig.lookFrom(kFloorCentre + glm::vec3(0.5f, 5.0f, 5.0f),
                 kFloorCentre + glm::vec3(0.8f, 0, -0.5f));
    ShadowMap shadowMap;
    shadowMap.mapWidth = shadowMap.mapHeight = 512;
    shadowMap.createShadowMap(0.0f, 100.0f);
    shadowMap.buildFaceMatrices(kShadowLight);
    Shader depth = loadGameShader("depth");
    Shader lit = loadGameShader("multipleLightShadow");
    lit.use();
    lit.setInt("depthMap", 1);
    lit.setInt("texture_diffuse1", 0);
    StaticGeometry floor(quad(kFloorCentre, {4, 0, 0}, {0, 0, -4}));
    StaticGeometry occluder(box(kBoxMin, kBoxMax));

    // Characters drew last frame: the depth program holds skinning and far-off bones.
    ShadowMap::beginSkinnedCasters(depth);
    depth.setMat4("bones[0]", glm::translate(glm::mat4(1.0f), glm::vec3(0, 500, 0)));
    glEnable(GL_DEPTH_TEST);
    shadowMap.beginDepthPass(depth, kShadowLight);
    depth.setMat4("model", glm::mat4(1.0f));
    floor.draw();
    occluder.draw();

    // Grey, so the lit floor stays below white and any stray darkening shows.
    const GLuint white = solidTexture(80, 80, 80);
    ColourTarget target(width, height);
    auto render = [&](bool shadows) {
        target.bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        rig.renderer.setupShadowedLighting(lit, kShadowLight, shadows, 100.0f, shadowMap);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, white);
        lit.setMat4("model", glm::mat4(1.0f));
        floor.draw();
        occluder.draw();
        return target.pixels();
    };
    const auto shadowed = render(true);
    const auto unshadowed = render(false);
    auto red = [&](const std::vector<uint8_t>& image, const glm::vec3& floorPoint) {
        const glm::ivec2 p = rig.pixelOf(floorPoint);
        if (p.x < 0 || p.x >= width || p.y < 0 || p.y >= height) {
            ADD_FAILURE() << "off screen: " << floorPoint.x << " " << floorPoint.z;
            return -1000;
        }
        return static_cast<int>(image[static_cast<size_t>((p.y * width + p.x) * 4)]);
    };
    const float end = shadowEndX();
    const float z = kFloorCentre.z;
    // Inside the shadow, from right at the box's foot to near its far end.
    for (float x : {kBoxMax.x + 0.03f, (kBoxMax.x + end) * 0.5f, end - 0.12f}) {
        const glm::vec3 point(x, kFloorCentre.y, z);
        EXPECT_LT(red(shadowed, point), red(unshadowed, point) - 20) << "x " << x;
    }
    // Lit floor all around: the same with shadows on as off (no acne, no light leaks).
    for (const glm::vec3& offset :
         {glm::vec3(end + 0.15f - kFloorCentre.x, 0, 0), glm::vec3(1.0f, 0, 0.9f),
          glm::vec3(1.0f, 0, -0.9f), glm::vec3(-1.2f, 0, 1.2f), glm::vec3(2.0f, 0, 1.5f),
          glm::vec3(-2.0f, 0, -2.0f), glm::vec3(2.5f, 0, -2.5f)}) {
        const glm::vec3 point = glm::vec3(kFloorCentre.x, kFloorCentre.y, z) + offset;
        EXPECT_NEAR(red(shadowed, point), red(unshadowed, point), 1) << offset.x << " " << offset.z;
    }
    // Across the whole picture shadows only ever darken, and only the small patch behind the box
    // and the box's own side (acne would speckle the whole floor).
    int lighter = 0;
    int darker = 0;
    for (size_t i = 0; i < shadowed.size(); i += 4) {
        lighter += shadowed[i] > unshadowed[i] + 1 ? 1 : 0;
        darker += shadowed[i] + 1 < unshadowed[i] ? 1 : 0;
    }
    EXPECT_EQ(lighter, 0);
    EXPECT_GT(darker, width * height / 100);
    EXPECT_LT(darker, width * height / 12);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &white);
    glDeleteTextures(1, &shadowMap.cubeTexture);
    glDeleteFramebuffers(1, &shadowMap.depthFramebuffer);
    depth.destroy();
    lit.destroy();
}
