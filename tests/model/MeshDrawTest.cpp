// Vertex layouts and sampler binding of static and skinned meshes, read back from real GL.
#include "model/Mesh.h"
#include "model/RiggedMesh.h"
#include "model/TestPrograms.h"
#include "support/GlContext.h"

#include <functional>
#include <glad/gl.h>

namespace {
struct AttributeLayout {
    GLuint location;
    GLint components;
    GLenum type;
    bool integer;
    GLint stride;
    uintptr_t offset;
    bool fromSecondBuffer; // the skinned influence buffer rather than the vertex buffer
};

void expectLayout(uint32_t vertexArray, uint32_t firstBuffer, uint32_t secondBuffer,
                  uint32_t indexBuffer, const std::vector<AttributeLayout>& layouts) {
    glBindVertexArray(vertexArray);
    GLint elements = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    EXPECT_EQ(static_cast<GLint>(indexBuffer), elements);
    for (const AttributeLayout& a : layouts) {
        SCOPED_TRACE("location " + std::to_string(a.location));
        auto query = [&](GLenum what) {
            GLint value = -1;
            glGetVertexAttribiv(a.location, what, &value);
            return value;
        };
        EXPECT_EQ(GL_TRUE, query(GL_VERTEX_ATTRIB_ARRAY_ENABLED));
        EXPECT_EQ(a.components, query(GL_VERTEX_ATTRIB_ARRAY_SIZE));
        EXPECT_EQ(static_cast<GLint>(a.type), query(GL_VERTEX_ATTRIB_ARRAY_TYPE));
        EXPECT_EQ(a.integer ? GL_TRUE : GL_FALSE, query(GL_VERTEX_ATTRIB_ARRAY_INTEGER));
        EXPECT_EQ(GL_FALSE, query(GL_VERTEX_ATTRIB_ARRAY_NORMALIZED));
        EXPECT_EQ(a.stride, query(GL_VERTEX_ATTRIB_ARRAY_STRIDE));
        EXPECT_EQ(static_cast<GLint>(a.fromSecondBuffer ? secondBuffer : firstBuffer),
                  query(GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING));
        void* pointer = nullptr;
        glGetVertexAttribPointerv(a.location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        EXPECT_EQ(a.offset, reinterpret_cast<uintptr_t>(pointer));
    }
    glBindVertexArray(0);
}

GLint samplerValue(const Shader& shader, const std::string& name) {
    GLint value = -1;
    glGetUniformiv(shader.programId, glGetUniformLocation(shader.programId, name.c_str()), &value);
    return value;
}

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
    Mesh mesh({Vertex{}, Vertex{}, Vertex{}}, {0, 1, 2}, textures);
    mesh.drawMesh(shader);
}

void drawRigged(const std::vector<Texture>& textures, const Shader& shader) {
    RiggedMesh mesh({RiggedVertex{}, RiggedVertex{}, RiggedVertex{}}, {0, 1, 2}, textures,
                    std::vector<BoneInfluence>(3));
    mesh.drawMesh(shader);
}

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
    expectLayout(mesh.vertexArray, mesh.vertexBuffer, mesh.influenceBuffer, mesh.indexBuffer,
                 {{0, 3, GL_FLOAT, false, 32, 0, false},
                  {1, 3, GL_FLOAT, false, 32, 12, false},
                  {2, 2, GL_FLOAT, false, 32, 24, false},
                  {3, 4, GL_INT, true, 32, 0, true},
                  {4, 4, GL_FLOAT, false, 32, 16, true}});
    BoneInfluence stored;
    glBindBuffer(GL_ARRAY_BUFFER, mesh.influenceBuffer);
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
        for (size_t unit = 0; unit < c.samplers.size(); ++unit) {
            EXPECT_EQ(static_cast<GLint>(unit), samplerValue(shader, c.samplers[unit]))
                << c.samplers[unit];
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            GLint bound = -1;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(0, bound) << "unit " << unit << " is left bound";
        }
        GLint active = 0;
        c.draw(texturesOfTypes(c.types), shader);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        EXPECT_EQ(static_cast<GLint>(GL_TEXTURE0 + c.samplers.size() - 1), active);
    }
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(MeshDrawTest, NumberingStartsAgainForEveryDraw) {
    shader.use();
    drawStatic(texturesOfTypes({"texture_specular", "texture_diffuse"}), shader);
    ASSERT_EQ(1, samplerValue(shader, "texture_diffuse1"));
    drawRigged(texturesOfTypes({"texture_diffuse"}), shader);
    EXPECT_EQ(0, samplerValue(shader, "texture_diffuse1"));
}

TEST_F(MeshDrawTest, AMeshWithoutTexturesLeavesTheUnitsAsTheyWere) {
    shader.use();
    const std::vector<Texture> kept = texturesOfTypes({"texture_diffuse"});
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_2D, kept[0].id);
    glUniform1i(glGetUniformLocation(shader.programId, "texture_diffuse1"), 9);
    for (const DrawWithTextures& draw :
         {DrawWithTextures(drawStatic), DrawWithTextures(drawRigged)}) {
        draw({}, shader);
        GLint active = 0;
        GLint bound = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GL_TEXTURE5, active);
        EXPECT_EQ(static_cast<GLint>(kept[0].id), bound);
        EXPECT_EQ(9, samplerValue(shader, "texture_diffuse1"));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}
