#pragma once
// Small drawing aids for the render tests: an off-screen colour target to read back, and raw GL
// geometry in the game's two vertex layouts (the model loaders are not needed to draw a box).
#include <cstdint>
#include <glm/gtc/type_precision.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "physics/camera/Camera.h"
#include "physics/player/Player.h"
#include "render/Renderer.h"

class Shader;

// A free-flight camera and the renderer fed by it, for a target of width x height.
struct SceneRig {
    SceneRig(int width, int height);
    // Puts the eye at `eye` looking at `target` and recomputes the frame's matrices.
    void lookFrom(const glm::vec3& eye, const glm::vec3& target);
    // The pixel a world point lands on.
    glm::ivec2 pixelOf(const glm::vec3& world) const;

    int width;
    int height;
    Player player;
    Camera camera;
    Renderer renderer;
};

// RGBA8 colour target with a depth buffer, bound for drawing by bind().
class ColourTarget {
public:
    ColourTarget(int width, int height);
    ~ColourTarget();
    ColourTarget(const ColourTarget&) = delete;
    ColourTarget& operator=(const ColourTarget&) = delete;

    void bind() const;
    glm::u8vec4 pixel(int x, int y) const;
    std::vector<uint8_t> pixels() const;

    int width;
    int height;
    uint32_t framebuffer = 0;
    uint32_t colour = 0;
    uint32_t depth = 0;
};

// Reads one pixel of the colour attachment `attachment` of the bound read framebuffer.
glm::vec4 readPixel(uint32_t framebuffer, int attachment, int x, int y);

struct StaticVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec3 tangent;
    glm::vec3 bitangent;
};

struct SkinnedVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::ivec4 boneIds;
    glm::vec4 weights;
};

// A triangle list uploaded like the static mesh (56-byte vertices, attributes 0-4 as floats).
struct StaticGeometry {
    explicit StaticGeometry(const std::vector<StaticVertex>& vertices);
    void draw() const;
    uint32_t vertexArray = 0;
    uint32_t buffer = 0;
    int32_t count = 0;
};

// A triangle list in the skinned layout (bone ids as integers at 3, weights at 4).
struct SkinnedGeometry {
    explicit SkinnedGeometry(const std::vector<SkinnedVertex>& vertices);
    void draw() const;
    uint32_t vertexArray = 0;
    uint32_t buffer = 0;
    int32_t count = 0;
};

// An axis-aligned quad facing +normal, wound counter-clockwise seen from that side, with
// tangent along +u and bitangent along +v.
std::vector<StaticVertex> quad(const glm::vec3& centre, const glm::vec3& u, const glm::vec3& v);
// A closed box from min to max (six quads).
std::vector<StaticVertex> box(const glm::vec3& min, const glm::vec3& max);

// A width x height RGB texture filled with one colour (rows of 3-byte texels).
uint32_t solidTexture(uint8_t r, uint8_t g, uint8_t b, int width = 4, int height = 4);

// Builds a program from a file under Shader/, failing the test on any compile line.
Shader loadGameShader(const std::string& name);
