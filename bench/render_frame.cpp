// One representative frame at 1600 x 900 with the 2048 shadow cube map, pass by pass: shadow,
// lit scene, blur, composite. Two plain references run beside them: a shadow pass whose depth
// program writes gl_FragDepth, and a nine-tap two-pass blur. Run from the repo root (it reads
// Shader/), under Xvfb on a machine without a display.
#include "HiddenGlContext.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"
#include "render/BloomTargets.h"
#include "render/Renderer.h"
#include "render/lighting/ShadowMap.h"
#include "render/shader/Shader.h"

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <sstream>
#include <vector>

namespace {
constexpr int kWidth = 1600;
constexpr int kHeight = 900;
// The same light position is used by the depth pass, the face matrices and the lit scene, so the
// shadow map and the lighting agree.
const glm::vec3 kShadowLight(7.9922f, 50.0f, -4.0616f);

// The textbook omnidirectional depth program: linear distance written per fragment.
const char* const kFragDepthShadow = R"(#shader vertex
#version 330 core
layout (location = 0) in vec3 aPos;
uniform mat4 model;
void main() { gl_Position = model * vec4(aPos, 1.0); }
#shader fragment
#version 330 core
in vec4 FragPos;
uniform vec3 lightPos;
uniform float far_plane;
void main() { gl_FragDepth = length(FragPos.xyz - lightPos) / far_plane; }
#shader geometry
#version 330 core
layout (triangles) in;
layout (triangle_strip, max_vertices = 18) out;
uniform mat4 shadowMatrices[6];
out vec4 FragPos;
void main() {
    for (int face = 0; face < 6; ++face) {
        gl_Layer = face;
        for (int i = 0; i < 3; ++i) {
            FragPos = gl_in[i].gl_Position;
            gl_Position = shadowMatrices[face] * FragPos;
            EmitVertex();
        }
        EndPrimitive();
    }
}
)";

// The textbook blur: nine taps, one per texel.
const char* const kNineTapBlur = R"(#shader vertex
#version 330 core
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec2 aTexCoords;
out vec2 TexCoords;
void main() { TexCoords = aTexCoords; gl_Position = vec4(aPos, 1.0); }
#shader fragment
#version 330 core
out vec4 FragColor;
in vec2 TexCoords;
uniform sampler2D image;
uniform int horizontal;
const float weight[5] = float[](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541,
                                0.0162162162);
void main() {
    vec2 offset = 1.0 / vec2(textureSize(image, 0));
    vec3 result = texture(image, TexCoords).rgb * weight[0];
    if (horizontal == 1) {
        for (int i = 1; i < 5; ++i) {
            result += texture(image, TexCoords + vec2(offset.x * i, 0.0)).rgb * weight[i];
            result += texture(image, TexCoords - vec2(offset.x * i, 0.0)).rgb * weight[i];
        }
    } else {
        for (int i = 1; i < 5; ++i) {
            result += texture(image, TexCoords + vec2(0.0, offset.y * i)).rgb * weight[i];
            result += texture(image, TexCoords - vec2(0.0, offset.y * i)).rgb * weight[i];
        }
    }
    FragColor = vec4(result, 1.0);
}
)";

// Shader only loads from a path, so the text goes to a file under /tmp, compile messages go to a
// stream that is thrown away, and the file is deleted once the shader is built. Two calls with the
// same name would write to the same file.
Shader shaderFromText(const char* name, const char* text) {
    const std::string path = std::string("/tmp/oskra_bench_") + name + ".shader";
    std::ofstream(path) << text;
    std::ostringstream quiet;
    Shader shader(path, quiet);
    std::remove(path.c_str());
    return shader;
}

// 14 floats make 56 bytes: 3 + 3 + 2 + 3 + 3. The attribute offsets 0, 12, 24, 32 and 44 in Level
// follow these fields in this order.
struct Vertex56 {
    glm::vec3 position, normal;
    glm::vec2 uv;
    glm::vec3 tangent, bitangent;
};

// c is the centre, and u and v are half extents, so the corners sit at c ± u ± v and the texture
// coordinates run from -1 to 1. The normal is cross(u, v), so the order of u and v sets which way
// the quad faces. For a floor tile, u = (0.5, 0, 0) and v = (0, 0, -0.5) give (0, 0.25, 0), which
// points up.
void addQuad(std::vector<Vertex56>& out, glm::vec3 c, glm::vec3 u, glm::vec3 v) {
    const glm::vec3 n = glm::normalize(glm::cross(u, v));
    auto at = [&](float a, float b) {
        return Vertex56{c + a * u + b * v, n, {a, b}, glm::normalize(u), glm::normalize(v)};
    };
    for (auto [a, b] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}}) {
        out.push_back(at(float(a), float(b)));
    }
}

// h holds the half extents. Each face's u and v are ordered so that cross(u, v) points out of the
// box; for the +x face, cross(-z, y) gives +x.
void addBox(std::vector<Vertex56>& out, glm::vec3 c, glm::vec3 h) {
    const glm::vec3 x(h.x, 0, 0), y(0, h.y, 0), z(0, 0, h.z);
    addQuad(out, c + x, -z, y);
    addQuad(out, c - x, z, y);
    addQuad(out, c + y, x, -z);
    addQuad(out, c - y, x, z);
    addQuad(out, c + z, x, y);
    addQuad(out, c - z, -x, y);
}

// A mine floor of 48 x 64 units in 1-unit tiles, walls along it, and crates, props and beams.
struct Level {
    Level() {
        std::vector<Vertex56> v;
        // i runs from -24 to 23, so the tile centres run from x = -15.5 to 31.5 at y = 8.8. That
        // makes 3072 tiles, each two triangles, or 18432 vertices.
        for (int i = -24; i < 24; ++i) {
            for (int k = -32; k < 32; ++k) {
                addQuad(v, {8.0f + float(i) + 0.5f, 8.8f, -4.0f + float(k) + 0.5f}, {0.5f, 0, 0},
                        {0, 0, -0.5f});
            }
        }
        // Sixteen panels per side, each 4 units along z and 6.4 high, centred at y = 12. They span
        // y 8.8 to 15.2, so they stand on the floor. Their u vectors run opposite ways, so the two
        // rows face opposite directions along x.
        for (int k = -8; k < 8; ++k) {
            addQuad(v, {-16.0f, 12.0f, -4.0f + float(k) * 4 + 2}, {0, 0, 2}, {0, 3.2f, 0});
            addQuad(v, {32.0f, 12.0f, -4.0f + float(k) * 4 + 2}, {0, 0, -2}, {0, 3.2f, 0});
        }
        for (int i = 0; i < 40; ++i) {
            // The products with 37 and 53 spread the crates over the floor. For i = 1: x = 8 + 17
            // = 25, z = -4 + 25 = 21, and the half size is 0.4.
            const float x = 8.0f + float((i * 37) % 40 - 20);
            const float z = -4.0f + float((i * 53) % 56 - 28);
            const float s = 0.3f + 0.1f * float(i % 5);
            // The centre is raised by the half size s, so each crate's bottom rests on the floor
            // at 8.8.
            addBox(v, {x, 8.8f + s, z}, glm::vec3(s));
        }
        for (int i = 0; i < 12; ++i) {
            // Twelve beams, each 40 long and 0.3 thick, at y = 13.5, spaced 4.5 apart along z from
            // -28 to 21.5.
            addBox(v, {8.0f, 13.5f, -28.0f + float(i) * 4.5f}, {20.0f, 0.15f, 0.15f});
        }
        count = static_cast<GLsizei>(v.size());
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(Vertex56)), v.data(),
                     GL_STATIC_DRAW);
        const size_t offsets[5] = {0, 12, 24, 32, 44};
        const GLint sizes[5] = {3, 3, 2, 3, 3};
        for (GLuint a = 0; a < 5; ++a) {
            glEnableVertexAttribArray(a);
            // Location a gets field a: position 0, normal 1, uv 2, tangent 3, bitangent 4. The
            // depth programs read only location 0.
            glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, 56,
                                  reinterpret_cast<void*>(offsets[a]));
        }
        glBindVertexArray(0);
        const unsigned char texels[12] = {150, 130, 110, 140, 120, 100,
                                          140, 120, 100, 150, 130, 110};
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Each 2-texel RGB row is 6 bytes, which is not a multiple of the default alignment of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
        // Linear minification makes the texture complete without mipmaps; the default filter needs
        // them.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    void draw(const Shader& shader) const {
        // The vertices are built in world coordinates, so the model matrix is the identity under
        // every program.
        shader.setMat4("model", glm::mat4(1.0f));
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, count);
        glBindVertexArray(0);
    }
    GLuint vao = 0, vbo = 0, texture = 0;
    GLsizei count = 0;
};

struct Frame {
    // camera(player) works only because player is declared above camera. The context must be
    // opened before Level, the shaders and the targets create their GL objects.
    Frame() : camera(player) {
        window = openHiddenGlContext(kWidth, kHeight, "Oskra");
        glEnable(GL_DEPTH_TEST);
        level = std::make_unique<Level>();
        depth = Shader("Shader/depth.shader");
        lit = Shader("Shader/multipleLightShadow.shader");
        // The texture units set here must match the ones litScene and compositeOnly bind: the
        // depth map on unit 1, and the scene on 0 with the bloom blur on 1 for the composite.
        lit.setInt("depthMap", 1);
        blur = Shader("Shader/blur.shader");
        blur.setInt("image", 0);
        final = Shader("Shader/bloom_final.shader");
        final.setInt("scene", 0);
        final.setInt("bloomBlur", 1);
        fragDepth = shaderFromText("fragdepth", kFragDepthShadow);
        nineTap = shaderFromText("ninetap", kNineTapBlur);
        nineTap.setInt("image", 0);
        // The 100 here matches the 100.0f that litScene passes to setupShadowedLighting.
        shadowMap.createShadowMap(0.0f, 100.0f);
        bloom.createBloomTargets(kWidth, kHeight);
        camera.freeLook = true;
        camera.position = glm::vec3(-9.27f, 13.5f, -18.0f);
        camera.front = glm::normalize(glm::vec3(8.0f, 9.0f, -4.0f) - camera.position);
        // The camera, its matrices and the light's face matrices are set once, so every iteration
        // draws the same view.
        renderer.attach(camera, kWidth, kHeight);
        renderer.updateMatrices(glm::vec3(0.1f));
        shadowMap.buildFaceMatrices(kShadowLight);
        glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
    }

    // Taking the program as a parameter lets the game's depth program and the gl_FragDepth
    // reference draw the same geometry into the same map.
    void shadowPass(const Shader& program) {
        shadowMap.beginDepthPass(program, kShadowLight);
        level->draw(program);
        // The depth pass draws at the map's size; the window size passed here is used to set the
        // viewport back afterwards.
        ShadowMap::endDepthPass(kWidth, kHeight);
    }
    void litScene() {
        // The lit scene reads whatever the last shadowPass left in the map; BM_LitScene runs one
        // before timing for this reason.
        bloom.bindForScene();
        renderer.setupShadowedLighting(lit, kShadowLight, true, 100.0f, shadowMap);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, level->texture);
        level->draw(lit);
        BloomTargets::unbind();
    }
    // Draws only the final pass, from what the bloom targets already hold. Subtracting this time
    // from BM_BlurAndComposite gives the blur's share.
    void compositeOnly() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        final.use();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, bloom.colorTextures[0]);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, bloom.pingpongTextures[0]);
        final.setFloat("exposure", kBloomExposure);
        bloom.drawQuad();
    }

    GLFWwindow* window = nullptr;
    Player player;
    Camera camera;
    Renderer renderer;
    ShadowMap shadowMap;
    BloomTargets bloom;
    std::unique_ptr<Level> level;
    Shader depth, lit, blur, final, fragDepth, nineTap;
};

Frame& frame() {
    // Built by the first benchmark that calls it and never freed, so all benchmarks share one
    // context, one window and one set of GL objects.
    static Frame* f = new Frame();
    return *f;
}

template <typename Pass> void timePass(benchmark::State& state, Pass pass) {
    // GL calls are queued, so finishing before the loop keeps earlier work out of the first
    // iteration. Finishing inside the loop makes each timing include the GPU work the pass queued.
    glFinish();
    for (auto _ : state) {
        pass();
        glFinish();
    }
}

void BM_ShadowPass(benchmark::State& state) {
    Frame& f = frame();
    timePass(state, [&] { f.shadowPass(f.depth); });
}
void BM_ShadowPassFragDepthReference(benchmark::State& state) {
    Frame& f = frame();
    timePass(state, [&] { f.shadowPass(f.fragDepth); });
}
void BM_LitScene(benchmark::State& state) {
    Frame& f = frame();
    // One untimed shadow pass first, so the depth map holds the level before the lit scene samples
    // it.
    f.shadowPass(f.depth);
    timePass(state, [&] { f.litScene(); });
}
// The blur alone is the blur-and-composite time less the composite's.
void BM_BlurAndComposite(benchmark::State& state) {
    Frame& f = frame();
    timePass(state, [&] { f.bloom.blurAndComposite(f.blur, f.final); });
}
void BM_BlurAndCompositeNineTapReference(benchmark::State& state) {
    Frame& f = frame();
    timePass(state, [&] { f.bloom.blurAndComposite(f.nineTap, f.final); });
}
void BM_Composite(benchmark::State& state) {
    Frame& f = frame();
    timePass(state, [&] { f.compositeOnly(); });
}
void BM_WholeFrame(benchmark::State& state) {
    Frame& f = frame();
    timePass(state, [&] {
        f.shadowPass(f.depth);
        f.litScene();
        f.bloom.blurAndComposite(f.blur, f.final);
        // Unbinding leaves the default framebuffer bound, so the next iteration's shadow pass
        // starts from the same state.
        BloomTargets::unbind();
    });
}
} // namespace

BENCHMARK(BM_ShadowPass)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_ShadowPassFragDepthReference)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_LitScene)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_BlurAndComposite)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_BlurAndCompositeNineTapReference)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_Composite)->Unit(benchmark::kMillisecond)->Iterations(4);
// The whole frame runs every pass, so it gets fewer iterations than the single-pass benchmarks.
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
