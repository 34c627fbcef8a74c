/*
 * Test helpers that draw through raw GL and read back what was drawn. SceneRig joins a free-look
 * camera to a renderer and maps world points to window pixels. ColourTarget owns a framebuffer
 * with an RGBA8 texture and a 24-bit depth renderbuffer, and reads one pixel or all of them.
 * StaticGeometry and SkinnedGeometry put vertex lists into a vertex array in the game's two
 * layouts, and quad and box build those lists. Every function needs a current GL context and
 * leaves some GL bindings changed.
 */
#include "RenderFixtures.h"

#include "render/shader/Shader.h"

#include <glad/gl.h>
#include <gtest/gtest.h>
#include <sstream>

// The camera is built from player and the renderer from the camera, so the header must declare
// player, camera and renderer in that order; any other order hands over an object not yet built.
SceneRig::SceneRig(int w, int h)
    : width(w), height(h), camera(player),
      renderer(camera, static_cast<uint32_t>(w), static_cast<uint32_t>(h)) {}

void SceneRig::lookFrom(const glm::vec3& eye, const glm::vec3& target) {
    camera.freeLook = true;
    camera.position = eye;
    // eye and target must differ, or normalize divides a zero-length vector.
    camera.front = glm::normalize(target - eye);
    // The vec3 passed here comes back as the programs' brightness uniform, as the shader-setup
    // test shows with 0.25.
    renderer.updateMatrices(glm::vec3(0.1f));
}

glm::ivec2 SceneRig::pixelOf(const glm::vec3& world) const {
    // Clip space is divided by w to get normalized device coordinates, then mapped from [-1,1] to
    // [0,size). On 320 x 180, ndc (0,0) gives pixel (160,90) and ndc (-1,-1) gives (0,0). The
    // origin is the bottom-left corner, as glReadPixels expects. The cast truncates, and a point
    // behind the eye has negative w and lands mirrored.
    const glm::vec4 clip = renderer.projectionMatrix * renderer.viewMatrix * glm::vec4(world, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {static_cast<int>((ndc.x * 0.5f + 0.5f) * static_cast<float>(width)),
            static_cast<int>((ndc.y * 0.5f + 0.5f) * static_cast<float>(height))};
}

ColourTarget::ColourTarget(int w, int h) : width(w), height(h) {
    glGenFramebuffers(1, &framebuffer);
    // This binding is never undone, so the new target stays bound for drawing after construction.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    // A null data pointer only allocates storage; the texels stay undefined until drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Nearest filtering with no mipmaps; the default minification filter needs mipmaps, and
    // without them the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Copying is deleted, so each GL name is freed exactly once.
ColourTarget::~ColourTarget() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colour);
    glDeleteRenderbuffers(1, &depth);
}

void ColourTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Binding a framebuffer does not change the viewport, so it is set here to the target's size.
    glViewport(0, 0, width, height);
}

glm::u8vec4 ColourTarget::pixel(int x, int y) const {
    glm::u8vec4 value{0};
    // Reads the texel at (x,y), counting from the bottom row. The read framebuffer stays bound
    // afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &value[0]);
    return value;
}

std::vector<uint8_t> ColourTarget::pixels() const {
    // Four bytes per pixel, row after row from the bottom: 512 x 512 gives 1,048,576 bytes. Pack
    // alignment 1 keeps the rows tightly packed.
    std::vector<uint8_t> data(static_cast<size_t>(width * height * 4));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
    return data;
}

glm::vec4 readPixel(uint32_t framebuffer, int attachment, int x, int y) {
    glm::vec4 value{0.0f};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // The default framebuffer, 0, has no colour attachments, so its attachment 0 reads the back
    // buffer. GL_FLOAT returns 8-bit channels scaled to the range 0 to 1.
    glReadBuffer(static_cast<GLenum>(
        attachment == 0 && framebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0 + attachment));
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, &value[0]);
    return value;
}

namespace {
// Both the vertex array and the buffer are left bound. glVertexAttribPointer records into the
// bound vertex array and takes its data from the bound array buffer.
template <typename V> void upload(const std::vector<V>& vertices, uint32_t& vao, uint32_t& vbo) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(V)),
                 vertices.data(), GL_STATIC_DRAW);
}

// The offset is a byte offset into the bound buffer, passed in a pointer-typed parameter.
void floatAttribute(GLuint location, GLint size, GLsizei stride, size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offset));
}
} // namespace

StaticGeometry::StaticGeometry(const std::vector<StaticVertex>& vertices)
    : count(static_cast<int32_t>(vertices.size())) {
    // Offsets follow the fields: position 12 bytes, normal 12, uv 8, tangent 12, bitangent 12,
    // giving 0, 12, 24, 32, 44 and a stride of 56. The assert catches padding that would shift
    // them.
    static_assert(sizeof(StaticVertex) == 56, "the static mesh layout is 56 bytes");
    upload(vertices, vertexArray, buffer);
    floatAttribute(0, 3, 56, 0);
    floatAttribute(1, 3, 56, 12);
    floatAttribute(2, 2, 56, 24);
    floatAttribute(3, 3, 56, 32);
    floatAttribute(4, 3, 56, 44);
    // Unbinding keeps later buffer or attribute calls from changing this vertex array.
    glBindVertexArray(0);
}

void StaticGeometry::draw() const {
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, count);
    glBindVertexArray(0);
}

SkinnedGeometry::SkinnedGeometry(const std::vector<SkinnedVertex>& vertices)
    : count(static_cast<int32_t>(vertices.size())) {
    // The stride and offsets come from the struct itself, so padding around the ivec4 is accounted
    // for.
    constexpr GLsizei kStride = sizeof(SkinnedVertex);
    upload(vertices, vertexArray, buffer);
    floatAttribute(0, 3, kStride, offsetof(SkinnedVertex, position));
    floatAttribute(1, 3, kStride, offsetof(SkinnedVertex, normal));
    floatAttribute(2, 2, kStride, offsetof(SkinnedVertex, uv));
    glEnableVertexAttribArray(3);
    glVertexAttribIPointer(3, 4, GL_INT, kStride,
                           reinterpret_cast<void*>(offsetof(SkinnedVertex, boneIds)));
    floatAttribute(4, 4, kStride, offsetof(SkinnedVertex, weights));
    glBindVertexArray(0);
}

void SkinnedGeometry::draw() const {
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, count);
    glBindVertexArray(0);
}

std::vector<StaticVertex> quad(const glm::vec3& centre, const glm::vec3& u, const glm::vec3& v) {
    // u and v are half-extents, so the corners are centre plus or minus u plus or minus v. The
    // normal u x v together with this corner order makes the winding counter-clockwise seen from
    // the normal side. uv maps a and b from [-1,1] to [0,1]: corner(-1,-1) gives (0,0).
    const glm::vec3 normal = glm::normalize(glm::cross(u, v));
    const glm::vec3 tangent = glm::normalize(u);
    const glm::vec3 bitangent = glm::normalize(v);
    auto corner = [&](float a, float b) {
        return StaticVertex{centre + a * u + b * v, normal, glm::vec2((a + 1) / 2, (b + 1) / 2),
                            tangent, bitangent};
    };
    // Two triangles that share the diagonal from (-1,-1) to (1,1); six vertices per quad.
    return {corner(-1, -1), corner(1, -1), corner(1, 1),
            corner(-1, -1), corner(1, 1),  corner(-1, 1)};
}

std::vector<StaticVertex> box(const glm::vec3& min, const glm::vec3& max) {
    // Each face sits at the centre plus or minus one half-axis, and its u and v are picked so that
    // u x v points outward. For the +x face, (-z) x y = +x. For a box from (0,0,0) to (2,2,2), c
    // and h are both (1,1,1), and the result has 36 vertices. Each extent must be nonzero, since
    // quad normalizes u and v.
    const glm::vec3 c = (min + max) * 0.5f;
    const glm::vec3 h = (max - min) * 0.5f;
    const glm::vec3 x(h.x, 0, 0), y(0, h.y, 0), z(0, 0, h.z);
    std::vector<StaticVertex> all;
    for (const auto& face : {quad(c + x, -z, y), quad(c - x, z, y), quad(c + y, x, -z),
                             quad(c - y, x, z), quad(c + z, x, y), quad(c - z, -x, y)}) {
        all.insert(all.end(), face.begin(), face.end());
    }
    return all;
}

uint32_t solidTexture(uint8_t r, uint8_t g, uint8_t b, int width, int height) {
    std::vector<uint8_t> texels;
    for (int i = 0; i < width * height; ++i) {
        // Three bytes per texel, so the default 4 x 4 gives 48 bytes.
        texels.insert(texels.end(), {r, g, b});
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are 3 x width bytes, which need not be a multiple of 4 (one texel wide gives 3). The
    // default unpack alignment of 4 would then read each row from the wrong offset. The setting
    // stays in force for later uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

Shader loadGameShader(const std::string& name) {
    std::ostringstream log;
    Shader shader("Shader/" + name + ".shader", log);
    // EXPECT rather than ASSERT, so a broken program still fails the test but is returned. The
    // caller owns it and must call destroy. The path is relative to the working directory.
    EXPECT_EQ(log.str().find("Failed to compile"), std::string::npos) << name << ":\n" << log.str();
    GLint linked = GL_FALSE;
    glGetProgramiv(shader.programId, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << name;
    return shader;
}
