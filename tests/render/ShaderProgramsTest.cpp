// The ten programs under Shader/ compile and link on the real context, and each set-up writes
// every uniform the programs read.
#include "RenderFixtures.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"
#include "render/BloomTargets.h"
#include "render/Renderer.h"
#include "render/lighting/ShadowMap.h"
#include "render/shader/Shader.h"
#include "support/GlContext.h"
#include "support/TestUtil.h"

#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>

namespace {
// Each name is read from Shader/<name>.shader. Of the ten, only "depth" is expected to have a
// geometry stage.
const char* const kPrograms[] = {"basic",
                                 "depth",
                                 "multipleLight",
                                 "multipleLightsNormalMap",
                                 "multipleLightShadow",
                                 "blur",
                                 "bloom_final",
                                 "multipleLightShadowBones",
                                 "Test",
                                 "hud"};

// Returns -1 for a name that is not an active uniform. The linker drops uniforms a program never
// uses, so a -1 also means the program does not read that name.
GLint location(const Shader& shader, const std::string& name) {
    return glGetUniformLocation(shader.programId, name.c_str());
}

glm::vec3 readVec3(const Shader& shader, const std::string& name) {
    // The -999 sentinel stays in place if the location is -1 and the read fails, so a missing
    // uniform cannot pass by matching a zero default.
    glm::vec3 value{-999.0f};
    const GLint where = location(shader, name);
    EXPECT_NE(where, -1) << name;
    glGetUniformfv(shader.programId, where, glm::value_ptr(value));
    return value;
}

float readFloat(const Shader& shader, const std::string& name) {
    float value = -999.0f;
    const GLint where = location(shader, name);
    EXPECT_NE(where, -1) << name;
    glGetUniformfv(shader.programId, where, &value);
    return value;
}

int readInt(const Shader& shader, const std::string& name) {
    int value = -999;
    const GLint where = location(shader, name);
    EXPECT_NE(where, -1) << name;
    glGetUniformiv(shader.programId, where, &value);
    return value;
}

glm::mat4 readMat4(const Shader& shader, const std::string& name) {
    glm::mat4 value{-999.0f};
    const GLint where = location(shader, name);
    EXPECT_NE(where, -1) << name;
    glGetUniformfv(shader.programId, where, glm::value_ptr(value));
    return value;
}

// Saves and restores the active unit, so this query does not change the active-unit state that the
// tests check next.
GLint boundTexture(GLenum unit, GLenum binding) {
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(unit);
    GLint name = 0;
    glGetIntegerv(binding, &name);
    glActiveTexture(static_cast<GLenum>(active));
    return name;
}

// A camera looking from a fixed free-flight eye, so view and viewPos are known.
struct CameraRig {
    // A fixed eye at (1,2,3) looking down -z, so the expected view matrix can be rebuilt with
    // lookAt.
    CameraRig() : camera(player) {
        camera.freeLook = true;
        camera.position = glm::vec3(1.0f, 2.0f, 3.0f);
        camera.front = glm::vec3(0.0f, 0.0f, -1.0f);
        camera.zoom = 30.0f;
    }
    Player player;
    Camera camera;
};

// The level's eight lamps as the lit programs must receive them. Light 7's diffuse colour is 1.0
// for the plain programs and 0.2 for the shadowed ones; linear and quadratic are 0.09 and 0.032
// for every lamp.
struct Lamp {
    glm::vec3 position;
    // Each scalar is expected in all three components of its vec3 uniform.
    float ambient;
    float diffuse;
    float specular;
    float constant;
};
const Lamp kLamps[8] = {
    {{-7.02779f, 14.351f, -14.282f}, 0.0f, 0.6f, 0.0f, 0.0f},
    {{2.0601f, 14.351f, -13.435f}, 0.0f, 0.6f, 0.0f, 0.1f},
    {{7.9922f, 11.784f, -4.0616f}, 0.05f, 1.0f, 0.5f, 0.0f},
    {{24.048f, 11.784f, -4.0616f}, 0.05f, 1.0f, 1.0f, 0.1f},
    {{13.713f, 16.197f, 8.708f}, 0.05f, 1.0f, 0.0f, 0.0f},
    {{9.1793f, 17.973f, 20.621f}, 0.05f, 1.0f, 0.0f, 0.0f},
    {{-0.040154f, 23.126f, 36.366f}, 0.05f, 1.0f, 0.0f, 0.0f},
    {{1.6152f, 14.315f, -22.578f}, 0.05f, 1.0f, 0.0f, 0.0f},
};

// Builds names like "pointLights[3].diffuse". Equality is exact, so the set-up must write these
// same float literals. Only light 7 differs between passes: 0.2 diffuse when shadowed.
void expectLights(const Shader& shader, bool shadowedPass) {
    for (int i = 0; i < 8; ++i) {
        const std::string p = "pointLights[" + std::to_string(i) + "].";
        const Lamp& lamp = kLamps[i];
        const float diffuse = i == 7 && shadowedPass ? 0.2f : lamp.diffuse;
        EXPECT_EQ(readVec3(shader, p + "position"), lamp.position) << p;
        EXPECT_EQ(readVec3(shader, p + "ambient"), glm::vec3(lamp.ambient)) << p;
        EXPECT_EQ(readVec3(shader, p + "diffuse"), glm::vec3(diffuse)) << p;
        EXPECT_EQ(readVec3(shader, p + "specular"), glm::vec3(lamp.specular)) << p;
        EXPECT_EQ(readFloat(shader, p + "constant"), lamp.constant) << p;
        EXPECT_EQ(readFloat(shader, p + "linear"), 0.09f) << p;
        EXPECT_EQ(readFloat(shader, p + "quadratic"), 0.032f) << p;
    }
}
} // namespace

class ShaderPrograms : public GlTest {};

TEST_F(ShaderPrograms, EveryFileCompilesAndLinksWithoutAFailureLine) {
    for (const char* name : kPrograms) {
        // Shader reports compile problems as printed text, so that text is captured and searched.
        // Link success is checked separately from the program's status.
        CaptureStdout capture;
        Shader shader("Shader/" + std::string(name) + ".shader");
        EXPECT_EQ(capture.text().find("Failed to compile"), std::string::npos) << name << "\n"
                                                                               << capture.text();
        GLint linked = GL_FALSE;
        glGetProgramiv(shader.programId, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << name;
        EXPECT_EQ(shader.hasGeometry, std::string(name) == "depth") << name;
        // Each program is destroyed in turn so the loop leaves no programs behind.
        shader.destroy();
    }
}

TEST_F(ShaderPrograms, LitSetUpsWriteCameraMaterialAndAllEightLights) {
    CameraRig rig;
    // The 0.25 passed to updateMatrices is what every brightness check below expects.
    Renderer renderer(rig.camera, 320, 180);
    renderer.updateMatrices(glm::vec3(0.25f));
    ShadowMap shadowMap;
    shadowMap.mapWidth = shadowMap.mapHeight = 64;
    // A 64 x 64 map is enough for the set-up to bind its cube texture.
    shadowMap.createShadowMap(0.0f, 100.0f);
    const glm::vec3 lightPos(7.9922f, 50.0f, -4.0616f);
    // Rebuilt from the camera's eye, eye plus front, and world up; the renderer's view must match
    // it exactly.
    const glm::mat4 expectedView = glm::lookAt(
        rig.camera.position, rig.camera.position + rig.camera.front, rig.camera.worldUp);

    for (const char* name : {"multipleLightShadow", "Test", "multipleLightShadowBones"}) {
        SCOPED_TRACE(name);
        Shader shader = loadGameShader(name);
        // The set-up runs with shadows on and off. It must write the same uniforms either way,
        // with shadows written as the int 1 or 0.
        for (bool shadows : {true, false}) {
            // Unit 0 is made active first, so finding unit 1 active afterwards shows the set-up
            // switched units itself.
            glActiveTexture(GL_TEXTURE0);
            renderer.setupShadowedLighting(shader, lightPos, shadows, 100.0f, shadowMap);
            GLint current = 0;
            glGetIntegerv(GL_CURRENT_PROGRAM, &current);
            EXPECT_EQ(static_cast<GLuint>(current), shader.programId);
            EXPECT_EQ(readMat4(shader, "projection"), renderer.projectionMatrix);
            EXPECT_EQ(readMat4(shader, "view"), expectedView);
            EXPECT_EQ(readVec3(shader, "lightPos"), lightPos);
            EXPECT_EQ(readVec3(shader, "viewPos"), rig.camera.position);
            EXPECT_EQ(readInt(shader, "shadows"), shadows ? 1 : 0);
            EXPECT_EQ(readFloat(shader, "far_plane"), 100.0f);
            EXPECT_EQ(readFloat(shader, "shininess"), 32.0f);
            EXPECT_EQ(readVec3(shader, "brightness"), glm::vec3(0.25f));
            // All three shadowed programs take the 0.2 diffuse for light 7.
            expectLights(shader, true);
            // The cube map stays bound on unit 1, which is left active, shadows or not.
            GLint active = 0;
            glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
            EXPECT_EQ(active, GL_TEXTURE1);
            EXPECT_EQ(boundTexture(GL_TEXTURE1, GL_TEXTURE_BINDING_CUBE_MAP),
                      static_cast<GLint>(shadowMap.cubeTexture));
        }
        shader.destroy();
    }

    for (const char* name : {"multipleLight", "multipleLightsNormalMap"}) {
        SCOPED_TRACE(name);
        Shader shader = loadGameShader(name);
        // Unit 3 is active beforehand, so finding unit 0 afterwards shows setupLighting selects
        // unit 0 itself.
        glActiveTexture(GL_TEXTURE3);
        renderer.setupLighting(shader);
        EXPECT_EQ(readMat4(shader, "projection"), renderer.projectionMatrix);
        EXPECT_EQ(readMat4(shader, "view"), expectedView);
        EXPECT_EQ(readVec3(shader, "viewPos"), rig.camera.position);
        EXPECT_EQ(readFloat(shader, "shininess"), 32.0f);
        EXPECT_EQ(readVec3(shader, "brightness"), glm::vec3(0.25f));
        expectLights(shader, false);
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        EXPECT_EQ(active, GL_TEXTURE0);
        shader.destroy();
    }

    Shader basic = loadGameShader("basic");
    // The same check for setupBasic, starting from unit 2.
    glActiveTexture(GL_TEXTURE2);
    renderer.setupBasic(basic);
    EXPECT_EQ(readMat4(basic, "projection"), renderer.projectionMatrix);
    EXPECT_EQ(readMat4(basic, "view"), expectedView);
    EXPECT_EQ(readVec3(basic, "brightness"), glm::vec3(0.25f));
    EXPECT_EQ(readVec3(basic, "lightColor"), glm::vec3(1.0f));
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    basic.destroy();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Face matrices are built before the depth pass uploads them. skinned is set to 1 first, so
// reading 0 after beginDepthPass shows the pass switches back to static casters.
TEST_F(ShaderPrograms, DepthPassWritesTheSixFacesAndSelectsStaticCasters) {
    ShadowMap shadowMap;
    shadowMap.mapWidth = shadowMap.mapHeight = 64;
    shadowMap.createShadowMap(0.0f, 100.0f);
    const glm::vec3 lightPos(7.9922f, 50.0f, -4.0616f);
    shadowMap.buildFaceMatrices(lightPos);
    Shader depth = loadGameShader("depth");
    ShadowMap::beginSkinnedCasters(depth); // as the previous frame's characters left it
    shadowMap.beginDepthPass(depth, lightPos);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(readMat4(depth, "shadowMatrices[" + std::to_string(i) + "]"),
                  shadowMap.faceMatrices[i]);
    }
    EXPECT_EQ(readFloat(depth, "far_plane"), 100.0f);
    EXPECT_EQ(readInt(depth, "skinned"), 0);
    ShadowMap::beginSkinnedCasters(depth);
    EXPECT_EQ(readInt(depth, "skinned"), 1);
    // The contract's remaining names: the model matrix and all hundred bones.
    EXPECT_NE(location(depth, "model"), -1);
    EXPECT_NE(location(depth, "bones[0]"), -1);
    EXPECT_NE(location(depth, "bones[99]"), -1);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), shadowMap.depthFramebuffer);
    // Rebinding the default framebuffer leaves later drawing off the shadow target.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    depth.destroy();
}

TEST_F(ShaderPrograms, MeshSamplersAndFixedUnitsExistWhereTheFrameSetsThem) {
    struct Expect {
        const char* program;
        std::vector<std::string> samplers;
    };
    // Despite the field name, some entries are not samplers (model, horizontal, exposure,
    // hurtFlash). Each entry only has to be an active uniform of its program.
    const Expect table[] = {
        {"basic", {"diffuse", "specular"}},
        {"multipleLight", {"texture_diffuse1", "texture_specular1", "model", "emissive"}},
        {"multipleLightsNormalMap", {"texture_diffuse1", "normalMap", "model"}},
        {"multipleLightShadow", {"texture_diffuse1", "depthMap", "model", "emissive"}},
        {"multipleLightShadowBones", {"texture_diffuse1", "depthMap", "model", "bones[99]"}},
        {"Test", {"texture_diffuse1", "depthMap", "normalMap", "model"}},
        {"blur", {"image", "horizontal"}},
        {"bloom_final", {"scene", "bloomBlur", "exposure", "hurtFlash"}},
        {"hud", {"guiTexture"}},
    };
    for (const Expect& e : table) {
        Shader shader = loadGameShader(e.program);
        for (const std::string& name : e.samplers) {
            EXPECT_NE(location(shader, name), -1) << e.program << " " << name;
        }
        shader.destroy();
    }
}
