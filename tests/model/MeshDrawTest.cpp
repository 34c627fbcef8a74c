// Vertex layouts and sampler binding of static and skinned meshes, read back from real GL.
#include "model/Mesh.h"
#include "model/TestPrograms.h"
#include "model/animation/RiggedMesh.h"
#include "support/GlContext.h"

#include <functional>
#include <glad/gl.h>
#include <glm/gtc/type_precision.hpp>
#include <string>
#include <utility>

namespace {
// One attribute's expected state as GL reports it; integer means the attribute is read as integers
// instead of being converted to floats.
struct AttributeLayout {
    GLuint location;
    GLint components;
    GLenum type;
    bool integer;
    GLint stride;
    uintptr_t offset;
    bool fromSecondBuffer; // the skinned influence buffer rather than the vertex buffer
};

// Checks the state a vertex array stores: its index buffer and, for each listed attribute, its
// format, source buffer and byte offset. Static meshes pass 0 for the second buffer because none
// of their attributes read from one. The vertex array is unbound at the end so later calls do not
// change it.
void expectLayout(uint32_t vertexArray, uint32_t firstBuffer, uint32_t secondBuffer,
                  uint32_t indexBuffer, const std::vector<AttributeLayout>& layouts) {
    glBindVertexArray(vertexArray);
    GLint elements = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    EXPECT_EQ(static_cast<GLint>(indexBuffer), elements);
    for (const AttributeLayout& a : layouts) {
        SCOPED_TRACE("location " + std::to_string(a.location));
        // Starts at -1 so that a query GL rejects shows up as a mismatch rather than as a zero
        // that might pass.
        auto query = [&](GLenum what) {
            GLint value = -1;
            glGetVertexAttribiv(a.location, what, &value);
            return value;
        };
        EXPECT_EQ(GL_TRUE, query(GL_VERTEX_ATTRIB_ARRAY_ENABLED));
        EXPECT_EQ(a.components, query(GL_VERTEX_ATTRIB_ARRAY_SIZE));
        EXPECT_EQ(static_cast<GLint>(a.type), query(GL_VERTEX_ATTRIB_ARRAY_TYPE));
        EXPECT_EQ(a.integer ? GL_TRUE : GL_FALSE, query(GL_VERTEX_ATTRIB_ARRAY_INTEGER));
        // No layout asks for normalisation, so it is checked off for every attribute.
        EXPECT_EQ(GL_FALSE, query(GL_VERTEX_ATTRIB_ARRAY_NORMALIZED));
        EXPECT_EQ(a.stride, query(GL_VERTEX_ATTRIB_ARRAY_STRIDE));
        EXPECT_EQ(static_cast<GLint>(a.fromSecondBuffer ? secondBuffer : firstBuffer),
                  query(GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING));
        void* pointer = nullptr;
        // With a buffer bound, the reported pointer is the byte offset into that buffer, hence the
        // cast to an integer.
        glGetVertexAttribPointerv(a.location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        EXPECT_EQ(a.offset, reinterpret_cast<uintptr_t>(pointer));
    }
    glBindVertexArray(0);
}

// The texture unit that a sampler uniform currently holds in the program.
GLint samplerValue(const Shader& shader, const std::string& name) {
    GLint value = -1;
    glGetUniformiv(shader.programId, glGetUniformLocation(shader.programId, name.c_str()), &value);
    return value;
}

// Texture objects with no image: binding each one creates it under its generated name, and only
// the type matters to the numbering tests.
std::vector<Texture> texturesOfTypes(const std::vector<std::string>& types) {
    std::vector<Texture> textures;
    for (const std::string& type : types) {
        Texture texture;
        glGenTextures(1, &texture.id);
        glBindTexture(GL_TEXTURE_2D, texture.id);
        texture.type = type;
        textures.push_back(texture);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return textures;
}

using DrawWithTextures = std::function<void(const std::vector<Texture>&, const Shader&)>;

void drawStatic(const std::vector<Texture>& textures, const Shader& shader) {
    // Three default vertices make a degenerate triangle; afterwards only the sampler and unit
    // state that the draw leaves is read.
    Mesh mesh({Vertex{}, Vertex{}, Vertex{}}, {0, 1, 2}, textures);
    mesh.drawMesh(shader);
}

void drawRigged(const std::vector<Texture>& textures, const Shader& shader) {
    RiggedMesh mesh({RiggedVertex{}, RiggedVertex{}, RiggedVertex{}}, {0, 1, 2}, textures,
                    std::vector<BoneInfluence>(3));
    mesh.drawMesh(shader);
}

// Every sampler feeds the output, so none is dropped as unused, which would leave it without a
// location to read back.
const char* kSamplerFragment = R"(out vec4 color;
uniform sampler2D texture_diffuse1, texture_diffuse2, texture_specular1;
uniform sampler2D texture_normal1, texture_normal, texture_height1, glowMap;
void main() {
    vec2 uv = vec2(0.5);
    color = texture(texture_diffuse1, uv) + texture(texture_diffuse2, uv)
          + texture(texture_specular1, uv) + texture(texture_normal1, uv)
          + texture(texture_normal, uv) + texture(texture_height1, uv) + texture(glowMap, uv);
})";

class MeshDrawTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        shader = buildProgram(dir, "samplers",
                              "layout(location = 0) in vec3 aPos;\n"
                              "void main() { gl_Position = vec4(aPos, 1.0); }",
                              kSamplerFragment);
    }
    ScratchDir dir;
    Shader shader;
};
} // namespace

TEST_F(MeshDrawTest, StaticVerticesAreFiveFloatAttributesIn56Bytes) {
    const Mesh mesh({Vertex{}, Vertex{}, Vertex{}}, {0, 1, 2}, {});
    // Strides and offsets are byte counts: 3, 3, 2, 3 and 3 floats give offsets 0, 12, 24, 32 and
    // 44 and a 56-byte vertex.
    expectLayout(mesh.vertexArray, mesh.vertexBuffer, 0, mesh.indexBuffer,
                 {{0, 3, GL_FLOAT, false, 56, 0, false},
                  {1, 3, GL_FLOAT, false, 56, 12, false},
                  {2, 2, GL_FLOAT, false, 56, 24, false},
                  {3, 3, GL_FLOAT, false, 56, 32, false},
                  {4, 3, GL_FLOAT, false, 56, 44, false}});
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(MeshDrawTest, SkinnedVerticesReadBoneIdsAsIntegersFromTheInfluenceBuffer) {
    BoneInfluence influence;
    influence.add(7, 0.5f);
    const RiggedMesh mesh({RiggedVertex{}, RiggedVertex{}, RiggedVertex{}}, {0, 1, 2}, {},
                          {influence, influence, influence});
    // The vertex buffer holds 3, 3 and 2 floats, 32 bytes. The influence buffer gives four integer
    // bone ids at offset 0 and four float weights at offset 16 of each 32-byte entry.
    expectLayout(mesh.vertexArray, mesh.vertexBuffer, mesh.influenceBuffer, mesh.indexBuffer,
                 {{0, 3, GL_FLOAT, false, 32, 0, false},
                  {1, 3, GL_FLOAT, false, 32, 12, false},
                  {2, 2, GL_FLOAT, false, 32, 24, false},
                  {3, 4, GL_INT, true, 32, 0, true},
                  {4, 4, GL_FLOAT, false, 32, 16, true}});
    BoneInfluence stored;
    glBindBuffer(GL_ARRAY_BUFFER, mesh.influenceBuffer);
    // Reads back the third vertex's entry, so the influences must be uploaded one per vertex in
    // order, with the id that was added first in slot 0.
    glGetBufferSubData(GL_ARRAY_BUFFER, 2 * sizeof(BoneInfluence), sizeof(stored), &stored);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(7, stored.boneIds[0]);
    EXPECT_EQ(0.5f, stored.weights[0]);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(MeshDrawTest, SamplersAreNumberedPerTypeAndTakeTheUnitOfTheirPosition) {
    struct Case {
        const char* kind;
        DrawWithTextures draw;
        std::vector<std::string> types;
        std::vector<std::string> samplers; // the sampler that must now hold unit i
    };
    // Each numbered type counts from 1 in order of appearance, so the second diffuse map is
    // texture_diffuse2; glowMap keeps its name as is. Unit i always goes to the map at position i,
    // whatever its type.
    const Case cases[] = {
        {"static",
         drawStatic,
         {"texture_diffuse", "texture_diffuse", "texture_specular", "texture_normal", "glowMap",
          "texture_height"},
         {"texture_diffuse1", "texture_diffuse2", "texture_specular1", "texture_normal1", "glowMap",
          "texture_height1"}},
        {"skinned meshes number only diffuse and specular maps",
         drawRigged,
         {"texture_specular", "texture_normal", "texture_diffuse", "texture_diffuse"},
         {"texture_specular1", "texture_normal", "texture_diffuse1", "texture_diffuse2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        shader.use();
        c.draw(texturesOfTypes(c.types), shader);
        // After a draw, each unit it used is checked to be left with no texture bound.
        for (size_t unit = 0; unit < c.samplers.size(); ++unit) {
            EXPECT_EQ(static_cast<GLint>(unit), samplerValue(shader, c.samplers[unit]))
                << c.samplers[unit];
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            GLint bound = -1;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(0, bound) << "unit " << unit << " is left bound";
        }
        GLint active = 0;
        // Drawn again because the check above changed the active unit; the draw must leave the
        // last unit it used active, unit 5 for the six static maps and unit 3 for the four skinned
        // ones.
        c.draw(texturesOfTypes(c.types), shader);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        EXPECT_EQ(static_cast<GLint>(GL_TEXTURE0 + c.samplers.size() - 1), active);
    }
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(MeshDrawTest, NumberingStartsAgainForEveryDraw) {
    shader.use();
    // Specular takes unit 0 and diffuse unit 1, so texture_diffuse1 holds 1. The skinned draw with
    // one diffuse map must set it back to 0, so no count carries over from one draw or mesh kind
    // to the next.
    drawStatic(texturesOfTypes({"texture_specular", "texture_diffuse"}), shader);
    ASSERT_EQ(1, samplerValue(shader, "texture_diffuse1"));
    drawRigged(texturesOfTypes({"texture_diffuse"}), shader);
    EXPECT_EQ(0, samplerValue(shader, "texture_diffuse1"));
}

namespace {
// A 1x1 texture of one colour, typed as a material map.
Texture plainMap(const std::string& type, const glm::u8vec4& colour) {
    Texture texture;
    texture.type = type;
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    // Nearest filtering keeps the texture complete without mipmaps. The default minifying filter
    // wants mipmaps, and an incomplete texture samples as black, which would let the black cases
    // pass for the wrong reason.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &colour);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Black is opaque because a sampler with no usable texture reads (0, 0, 0, 1).
const glm::u8vec4 kBlack(0, 0, 0, 255);
const glm::u8vec4 kRed(255, 0, 0, 255);
const glm::u8vec4 kGreen(0, 255, 0, 255);
const glm::u8vec4 kBlue(0, 0, 255, 255);
const glm::u8vec4 kWhite(255, 255, 255, 255);

// What another pass leaves behind (the bloom's last blur, a texture upload): a bright texture
// bound on units 0 to 7.
void litterUnits(const Texture& stray) {
    // Unit 7 is left active afterwards, as it would be after such a pass.
    for (GLenum unit = 0; unit < 8; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, stray.id);
    }
}

// Draws a mesh over a 1x1 target with a program that shows one sampler, and returns the colour.
class SamplerProbe {
public:
    SamplerProbe() {
        // A 1x1 RGBA8 render target with no initial data, attached as the only colour output of
        // its own framebuffer.
        glGenTextures(1, &colour_);
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~SamplerProbe() {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &colour_);
    }

    // A program whose only output is what `sampler` reads.
    Shader program(const std::string& sampler) const {
        return buildProgram(dir_, sampler,
                            "layout(location = 0) in vec3 aPos;\n"
                            "void main() { gl_Position = vec4(aPos, 1.0); }",
                            "out vec4 color;\nuniform sampler2D " + sampler +
                                ";\nvoid main() { color = texture(" + sampler + ", vec2(0.5)); }");
    }

    // Clears to grey so that a draw which misses the pixel reads about 128 in every channel,
    // unlike any expected colour. Depth testing and blending are off so the sampled colour is
    // written as it is.
    glm::u8vec4 read(const DrawWithTextures& draw, const std::vector<Texture>& textures,
                     const Shader& shader) const {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, 1, 1);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        shader.use();
        draw(textures, shader);
        glm::u8vec4 pixel(0);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return pixel;
    }

private:
    ScratchDir dir_;
    uint32_t colour_ = 0;
    uint32_t framebuffer_ = 0;
};

// One triangle that covers the whole target.
void drawStaticCover(const std::vector<Texture>& textures, const Shader& shader) {
    // Corners at (-1,-1), (3,-1) and (-1,3): the long edge x + y = 2 passes through (1,1), so the
    // triangle covers the whole clip square and with it the single pixel at its centre.
    std::vector<Vertex> corners(3);
    corners[0].position = glm::vec3(-1.0f, -1.0f, 0.0f);
    corners[1].position = glm::vec3(3.0f, -1.0f, 0.0f);
    corners[2].position = glm::vec3(-1.0f, 3.0f, 0.0f);
    Mesh mesh(corners, {0, 1, 2}, textures);
    mesh.drawMesh(shader);
}

void drawRiggedCover(const std::vector<Texture>& textures, const Shader& shader) {
    std::vector<RiggedVertex> corners(3);
    corners[0].position = glm::vec3(-1.0f, -1.0f, 0.0f);
    corners[1].position = glm::vec3(3.0f, -1.0f, 0.0f);
    corners[2].position = glm::vec3(-1.0f, 3.0f, 0.0f);
    RiggedMesh mesh(corners, {0, 1, 2}, textures, std::vector<BoneInfluence>(3));
    mesh.drawMesh(shader);
}
} // namespace

// Whatever an earlier mesh, an earlier frame or another pass left behind, a draw reads only the
// maps its mesh brings, its diffuse map where it has no specular mask, and black elsewhere.
TEST_F(MeshDrawTest, EverySamplerReadsTheMeshsOwnMapsOrBlack) {
    const SamplerProbe probe;
    // White, bound on units 0 to 7 before each checked read, so a sampler that reads a leftover
    // unit gives white.
    const Texture stray = plainMap("texture_diffuse", kWhite);
    const Texture diffuse = plainMap("texture_diffuse", kRed);
    const Texture otherDiffuse = plainMap("texture_diffuse", kGreen);
    const Texture specular = plainMap("texture_specular", kBlue);
    const Texture normal = plainMap("texture_normal", kBlue);

    struct Case {
        const char* what;
        std::string sampler;
        int fixedUnit; // set once, as the game fixes some samplers at start-up; -1: numbered
        std::vector<Texture> earlier; // drawn first, with the same program
        std::vector<Texture> textures;
        glm::u8vec4 expected;
    };
    // Traced for the second case: the earlier draw puts the mask on unit 1 and points
    // texture_specular1 there. The checked draw has only the red diffuse map, on unit 0, so red
    // shows that the diffuse map stands in, and that neither the earlier mask nor the white left
    // on unit 1 is read.
    const Case cases[] = {
        {"a specular mask reads the mesh's own mask",
         "texture_specular1",
         -1,
         {},
         {otherDiffuse, specular},
         kBlue},
        {"without a mask the diffuse map stands in, not the mask an earlier mesh pointed at",
         "texture_specular1",
         -1,
         {otherDiffuse, specular},
         {diffuse},
         kRed},
        {"a missing map reads black, not the unit an earlier mesh pointed it at",
         "texture_normal1",
         -1,
         {otherDiffuse, normal},
         {diffuse},
         kBlack},
        {"a mesh without textures reads black", "texture_diffuse1", -1, {diffuse}, {}, kBlack},
        {"a fixed unit past the mesh's maps reads black, not what another pass left there",
         "glowMap",
         1,
         {},
         {diffuse},
         kBlack},
        {"the same on the third map unit", "glowMap", 2, {}, {diffuse, specular}, kBlack},
        {"a fixed unit the mesh fills reads its map", "glowMap", 1, {}, {diffuse, specular}, kBlue},
    };
    for (const auto& [kind, draw] : {std::pair{"static", DrawWithTextures(drawStaticCover)},
                                     std::pair{"skinned", DrawWithTextures(drawRiggedCover)}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + ": " + c.what);
            Shader shader = probe.program(c.sampler);
            // No map in these cases has the type glowMap, so this unit stays set on it, and only
            // what the draw leaves on that unit decides the colour.
            if (c.fixedUnit >= 0) {
                shader.setInt(c.sampler, c.fixedUnit);
            }
            if (!c.earlier.empty()) {
                // The earlier draw uses the same program, so any sampler value it sets is still
                // set when the checked draw runs.
                probe.read(draw, c.earlier, shader);
            }
            // Littered after the earlier draw, so the checked draw starts with white on the first
            // eight units.
            litterUnits(stray);
            const glm::u8vec4 seen = probe.read(draw, c.textures, shader);
            EXPECT_EQ(c.expected, seen)
                << "read " << int(seen.r) << ", " << int(seen.g) << ", " << int(seen.b);
            // Each case builds and destroys its own program, so one case's sampler values never
            // reach the next.
            shader.destroy();
        }
    }
    // Puts a default Texture's id back on units 0 to 7 and makes unit 0 active again, so later
    // tests do not inherit the white texture.
    litterUnits(Texture{});
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}
