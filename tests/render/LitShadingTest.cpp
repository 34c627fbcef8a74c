// What the lit programs draw: normal maps that reshade a flat wall, skinned geometry that bends,
// a model without a diffuse map.
#include "RenderFixtures.h"
#include "model/Model.h"
#include "render/lighting/ShadowMap.h"
#include "render/shader/Shader.h"
#include "support/GlContext.h"
#include "support/TestUtil.h"

#include <algorithm>
#include <cstdlib>
#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr int kWidth = 96;
constexpr int kHeight = 64;
// Lamp 2 of the level; the test walls stand just in front of it.
const glm::vec3 kLamp(7.9922f, 11.784f, -4.0616f);

int red(const std::vector<uint8_t>& image, glm::ivec2 p) {
    return image[static_cast<size_t>((p.y * kWidth + p.x) * 4)];
}
} // namespace

class LitShading : public GlTest {};

TEST_F(LitShading, ANormalMapReshadesAFlatWall) {
    SceneRig rig(kWidth, kHeight);
    // The wall faces +z two units behind the lamp; the eye looks at it from further out.
    const glm::vec3 wallCentre = kLamp + glm::vec3(0.0f, 0.0f, -2.0f);
    rig.lookFrom(kLamp + glm::vec3(0.0f, 0.0f, 4.0f), wallCentre);
    StaticGeometry wall(quad(wallCentre, {3, 0, 0}, {0, 3, 0}));
    const GLuint grey = solidTexture(100, 100, 100);
    const GLuint flatMap = solidTexture(128, 128, 255);
    const GLuint tiltedRight = solidTexture(200, 128, 200); // normal leans towards +x (tangent)
    ShadowMap shadowMap;
    shadowMap.mapWidth = shadowMap.mapHeight = 16;
    shadowMap.createShadowMap(0.0f, 100.0f);
    ColourTarget target(kWidth, kHeight);

    struct Program {
        const char* name;
        GLenum normalUnit;
        bool shadowed;
    };
    // Test keeps its normal map on unit 2, since unit 1 holds the shadow cube map.
    for (const Program& program : {Program{"multipleLightsNormalMap", GL_TEXTURE1, false},
                                   Program{"Test", GL_TEXTURE2, true}}) {
        SCOPED_TRACE(program.name);
        Shader shader = loadGameShader(program.name);
        shader.setInt("texture_diffuse1", 0);
        shader.setInt("normalMap", static_cast<int>(program.normalUnit - GL_TEXTURE0));
        if (program.shadowed) {
            shader.setInt("depthMap", 1);
        }
        auto render = [&](GLuint normalMap) {
            target.bind();
            glEnable(GL_DEPTH_TEST);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (program.shadowed) {
                rig.renderer.setupShadowedLighting(shader, kLamp + glm::vec3(0, 40, 0), false,
                                                   100.0f, shadowMap);
            } else {
                rig.renderer.setupLighting(shader);
            }
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, grey);
            glActiveTexture(program.normalUnit);
            glBindTexture(GL_TEXTURE_2D, normalMap);
            shader.setMat4("model", glm::mat4(1.0f));
            wall.draw();
            glBindTexture(GL_TEXTURE_2D, 0);
            return target.pixels();
        };
        const auto flat = render(flatMap);
        const auto tilted = render(tiltedRight);
        const auto unmapped = render(0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const glm::ivec2 left = rig.pixelOf(wallCentre + glm::vec3(-1.5f, 0, 0));
        const glm::ivec2 right = rig.pixelOf(wallCentre + glm::vec3(1.5f, 0, 0));
        // The flat map lights the wall like its own normal: symmetric about the lamp.
        EXPECT_NEAR(red(flat, left), red(flat, right), 2);
        EXPECT_GT(red(flat, left), 20);
        // Leaning right turns the left part towards the lamp and the right part away.
        EXPECT_GT(red(tilted, left), red(flat, left) + 10);
        EXPECT_LT(red(tilted, right), red(flat, right) - 10);
        // A mesh without a normal map keeps its vertex normals (the flat map's texels decode to
        // a hair off straight).
        int largest = 0;
        for (size_t i = 0; i < flat.size(); ++i) {
            largest = std::max(largest, std::abs(int(unmapped[i]) - int(flat[i])));
        }
        EXPECT_LE(largest, 2);
        shader.destroy();
    }
    glDeleteTextures(1, &grey);
    glDeleteTextures(1, &flatMap);
    glDeleteTextures(1, &tiltedRight);
}

TEST_F(LitShading, AnEmissiveMaterialShinesWhereNoLampReachesAndGlows) {
    SceneRig rig(kWidth, kHeight);
    // Far below the level, out of every lamp's reach.
    const glm::vec3 centre(0.0f, -60.0f, 0.0f);
    rig.lookFrom(centre + glm::vec3(0.0f, 0.0f, 3.0f), centre);
    StaticGeometry wall(quad(centre, {3, 0, 0}, {0, 3, 0}));
    const GLuint grey = solidTexture(120, 120, 120);
    ShadowMap shadowMap;
    shadowMap.mapWidth = shadowMap.mapHeight = 16;
    shadowMap.createShadowMap(0.0f, 100.0f);
    ColourTarget target(kWidth, kHeight);
    for (const char* name : {"multipleLight", "multipleLightShadow"}) {
        SCOPED_TRACE(name);
        const bool shadowed = std::string(name) == "multipleLightShadow";
        Shader shader = loadGameShader(name);
        shader.setInt("texture_diffuse1", 0);
        if (shadowed) {
            shader.setInt("depthMap", 1);
        }
        const glm::ivec2 middle = rig.pixelOf(centre);
        auto render = [&](const glm::vec3& emissive) {
            target.bind();
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (shadowed) {
                rig.renderer.setupShadowedLighting(shader, centre + glm::vec3(0, 40, 0), false,
                                                   100.0f, shadowMap);
            } else {
                rig.renderer.setupLighting(shader);
            }
            shader.setVec3("brightness", glm::vec3(0.0f));
            shader.setVec3("emissive", emissive);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, grey);
            shader.setMat4("model", glm::mat4(1.0f));
            wall.draw();
            return red(target.pixels(), middle);
        };
        EXPECT_LT(render(glm::vec3(0.0f)), 8); // dark without its own light
        const int dim = render(glm::vec3(0.5f));
        EXPECT_NEAR(dim, 0.5 * 120, 8); // its own colour times the glow
        EXPECT_GT(render(glm::vec3(2.0f)), 200);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        shader.destroy();
    }
    glDeleteTextures(1, &grey);
}

TEST_F(LitShading, ASkinnedColumnBendsWhenItsUpperBoneTurns) {
    SceneRig rig(kWidth, kHeight);
    // A column standing below the lamp: a lower block on bone 0, an upper block on bone 1.
    const glm::vec3 base = kLamp + glm::vec3(0.0f, -3.0f, -1.0f);
    std::vector<SkinnedVertex> column;
    for (int bone : {0, 1}) {
        const float y = static_cast<float>(bone);
        for (const StaticVertex& v :
             box(base + glm::vec3(-0.2f, y, -0.2f), base + glm::vec3(0.2f, y + 1.0f, 0.2f))) {
            column.push_back(
                {v.position, v.normal, v.uv, glm::ivec4(bone, 0, 0, 0), glm::vec4(1, 0, 0, 0)});
        }
    }
    SkinnedGeometry geometry(column);
    rig.lookFrom(base + glm::vec3(0.0f, 1.0f, 5.0f), base + glm::vec3(0.0f, 1.0f, 0.0f));
    Shader shader = loadGameShader("multipleLightShadowBones");
    shader.setInt("texture_diffuse1", 0);
    shader.setInt("depthMap", 1);
    ShadowMap shadowMap;
    shadowMap.mapWidth = shadowMap.mapHeight = 16;
    shadowMap.createShadowMap(0.0f, 100.0f);
    const GLuint grey = solidTexture(120, 120, 120);
    ColourTarget target(kWidth, kHeight);
    auto render = [&](const glm::mat4& upperBone) {
        target.bind();
        glEnable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        rig.renderer.setupShadowedLighting(shader, kLamp, false, 100.0f, shadowMap);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, grey);
        shader.setMat4("model", glm::mat4(1.0f));
        shader.setMat4("bones[0]", glm::mat4(1.0f));
        shader.setMat4("bones[1]", upperBone);
        geometry.draw();
        return target.pixels();
    };
    const auto straight = render(glm::mat4(1.0f));
    // Turn the upper bone 90 degrees about the joint at mid-height, towards +x: the upper block
    // then lies over x 0.2 ... 1.2, y 1.0 ... 1.4.
    const glm::vec3 joint = base + glm::vec3(0.2f, 1.0f, 0.0f);
    const glm::mat4 bend = glm::translate(glm::mat4(1.0f), joint) *
                           glm::rotate(glm::mat4(1.0f), glm::radians(-90.0f), {0, 0, 1}) *
                           glm::translate(glm::mat4(1.0f), -joint);
    const auto bent = render(bend);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const glm::ivec2 top = rig.pixelOf(base + glm::vec3(0, 1.8f, 0.2f));
    const glm::ivec2 lower = rig.pixelOf(base + glm::vec3(0, 0.5f, 0.2f));
    const glm::ivec2 sideways = rig.pixelOf(base + glm::vec3(0.8f, 1.2f, 0.2f));
    EXPECT_GT(red(straight, top), 0);
    EXPECT_EQ(red(bent, top), 0) << "the upper half did not move away";
    EXPECT_EQ(red(straight, sideways), 0);
    EXPECT_GT(red(bent, sideways), 0) << "the upper half did not arrive beside the joint";
    EXPECT_EQ(red(bent, lower), red(straight, lower)) << "the lower half moved";
    shader.destroy();
    glDeleteTextures(1, &grey);
}

// The cub fades as the camera comes too close: the skinned program drops whole pixels in an
// ordered pattern, the share of them the fade asks for, and draws the rest as before.
TEST_F(LitShading, AFadedCharacterDropsThatShareOfItsPixels) {
    SceneRig rig(kWidth, kHeight);
    const glm::vec3 centre = kLamp + glm::vec3(0.0f, -2.0f, -1.0f);
    std::vector<SkinnedVertex> block;
    for (const StaticVertex& v : box(centre - glm::vec3(0.6f), centre + glm::vec3(0.6f))) {
        block.push_back({v.position, v.normal, v.uv, glm::ivec4(0), glm::vec4(1, 0, 0, 0)});
    }
    SkinnedGeometry geometry(block);
    rig.lookFrom(centre + glm::vec3(0.0f, 0.5f, 3.0f), centre);
    Shader shader = loadGameShader("multipleLightShadowBones");
    shader.setInt("texture_diffuse1", 0);
    shader.setInt("depthMap", 1);
    ShadowMap shadowMap;
    shadowMap.mapWidth = shadowMap.mapHeight = 16;
    shadowMap.createShadowMap(0.0f, 100.0f);
    const GLuint grey = solidTexture(120, 120, 120);
    ColourTarget target(kWidth, kHeight);
    auto drawnPixels = [&](float fade) {
        target.bind();
        glEnable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        rig.renderer.setupShadowedLighting(shader, kLamp, false, 100.0f, shadowMap);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, grey);
        shader.setMat4("model", glm::mat4(1.0f));
        shader.setMat4("bones[0]", glm::mat4(1.0f));
        shader.setFloat("fade", fade);
        geometry.draw();
        const std::vector<uint8_t> image = target.pixels();
        int count = 0;
        for (size_t i = 0; i < image.size(); i += 4) {
            count += image[i] > 0 ? 1 : 0;
        }
        return count;
    };
    const int whole = drawnPixels(0.0f);
    ASSERT_GT(whole, kWidth * kHeight / 10);
    for (const float fade : {0.25f, 0.5f, 0.75f}) {
        EXPECT_NEAR(drawnPixels(fade), (1.0f - fade) * whole, 0.05f * whole) << fade;
    }
    EXPECT_EQ(drawnPixels(1.0f), 0);
    EXPECT_EQ(drawnPixels(0.0f), whole); // the other characters, never faded, draw whole
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    shader.destroy();
    glDeleteTextures(1, &grey);
}

// A modded model may bring a specular mask and no diffuse map. Its missing diffuse map must not
// be read from a unit a program fixes for another texture: in the shadowed programs a 2D sampler
// on the shadow cube's unit 1 fails the whole draw.
TEST_F(LitShading, AModelWhoseOnlyMapIsAMaskDrawsWithEveryLitProgram) {
    SceneRig rig(kWidth, kHeight);
    const glm::vec3 centre = kLamp + glm::vec3(0.0f, 0.0f, -2.0f);
    rig.lookFrom(kLamp + glm::vec3(0.0f, 0.0f, 4.0f), centre);
    std::unique_ptr<Model> model;
    {
        CaptureStdout quiet;
        model = std::make_unique<Model>("tests/data/model/mask-only.obj");
    }
    ASSERT_EQ(model->meshes.size(), 1u);
    ASSERT_EQ(model->meshes[0].textures.size(), 1u);
    ASSERT_EQ(model->meshes[0].textures[0].type, "texture_specular");
    ShadowMap shadowMap;
    shadowMap.mapWidth = shadowMap.mapHeight = 16;
    shadowMap.createShadowMap(0.0f, 100.0f);
    ColourTarget target(kWidth, kHeight);
    const glm::mat4 placement = glm::translate(glm::mat4(1.0f), centre);

    struct Program {
        const char* name;
        std::vector<std::pair<const char*, int>> fixedUnits; // as the level fixes them
        bool shadowed;
    };
    const Program programs[] = {
        {"multipleLightShadow", {{"depthMap", 1}}, true},
        {"Test", {{"depthMap", 1}, {"normalMap", 2}}, true},
        {"multipleLight", {}, false},
        {"multipleLightsNormalMap", {{"normalMap", 1}}, false},
    };
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        Shader shader = loadGameShader(program.name);
        for (const auto& [sampler, unit] : program.fixedUnits) {
            shader.setInt(sampler, unit);
        }
        target.bind();
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (program.shadowed) {
            rig.renderer.setupShadowedLighting(shader, kLamp + glm::vec3(0, 40, 0), false, 100.0f,
                                               shadowMap);
        } else {
            rig.renderer.setupLighting(shader);
        }
        model->draw(shader, placement);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const glm::ivec2 middle = rig.pixelOf(centre);
        EXPECT_NE(target.pixel(middle.x, middle.y), glm::u8vec4(51, 102, 153, 255))
            << "the quad was not drawn";
        shader.destroy();
    }
}
