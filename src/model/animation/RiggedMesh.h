#pragma once
// One drawable piece of a skinned model: vertices, triangle indices, the diffuse then specular
// textures of its material and one BoneInfluence per vertex, uploaded once. Copies share the GL
// objects; nothing deletes them.
#include "model/animation/BoneInfluence.h"
#include "model/animation/RiggedVertex.h"
#include "model/texture/Texture.h"

#include <cstdint>
#include <vector>

class Shader;

class RiggedMesh {
public:
    RiggedMesh() = default; // empty, no GL objects
    // Takes the lists and uploads them at once; needs a current GL context.
    RiggedMesh(std::vector<RiggedVertex> vertices, std::vector<uint32_t> indices,
               std::vector<Texture> textures, std::vector<BoneInfluence> influences);

    void uploadBuffers();
    // Binds texture i to unit i (samplers texture_diffuseN, texture_specularN) and draws; the
    // shader's program must be current with its "model" and bone matrices set.
    void drawMesh(const Shader& shader) const;

    std::vector<RiggedVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Texture> textures;
    std::vector<BoneInfluence> influences; // one per vertex, same position
    uint32_t vertexArray = 0;
    uint32_t vertexBuffer = 0;
    uint32_t influenceBuffer = 0;
    uint32_t indexBuffer = 0;
};
