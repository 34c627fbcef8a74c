#pragma once
// One drawable piece of a static model: vertices, triangle indices and the material's textures,
// uploaded once into a GL vertex array. Copies share the GL objects; nothing deletes them.
#include "model/Vertex.h"
#include "model/texture/Texture.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

class Shader;

class Mesh {
public:
    Mesh() = default; // an empty mesh with no GL objects (collision tests fill the lists directly)
    // Takes the lists and uploads them at once; needs a current GL context.
    Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices,
         std::vector<Texture> textures);

    void uploadBuffers();
    // Binds each texture to the unit of its position in the list (the other map units read
    // black), sets the material's "emissive" colour and draws the triangles. The caller has made
    // the shader's program current and set its "model" matrix.
    void drawMesh(const Shader& shader) const;

    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Texture> textures;
    // Light the material gives off by itself (its diffuse map times this); black for most.
    glm::vec3 emissive{0.0f};
    uint32_t vertexArray = 0;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
};
