/*
 * Uploads a skinned mesh's vertex list, its per-vertex bone influences and its triangle indices
 * into three GL buffers, and records their layout in one vertex array. The constructor uploads at
 * once, so the stored lists and the GL names match from the start. drawMesh binds the material's
 * textures, draws through that vertex array and then releases the same number of texture units.
 * Locations 0 to 2 read RiggedVertex fields and locations 3 and 4 read BoneInfluence fields from a
 * second buffer, so the shader must declare its inputs at those locations.
 */
#include "model/animation/RiggedMesh.h"

#include "model/texture/TextureUnits.h"
#include "render/shader/Shader.h"

#include <cstddef>
#include <glad/gl.h>
#include <utility>

namespace {
// Fills a new buffer once with GL_STATIC_DRAW, sized in bytes: 100 RiggedVertex items give 3200
// bytes. It unbinds its target before returning.
template <typename T> GLuint uploadBuffer(GLenum target, const std::vector<T>& items) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(items.size() * sizeof(T)), items.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    return buffer;
}

// The offset is a byte offset into whichever GL_ARRAY_BUFFER is bound at the call, passed as a
// pointer as GL expects. The attribute keeps reading from that buffer even after it is unbound.
void floatAttribute(GLuint location, GLint components, GLsizei stride, size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
}
} // namespace

RiggedMesh::RiggedMesh(std::vector<RiggedVertex> v, std::vector<uint32_t> i, std::vector<Texture> t,
                       std::vector<BoneInfluence> w)
    : vertices(std::move(v)), indices(std::move(i)), textures(std::move(t)),
      influences(std::move(w)) {
    uploadBuffers();
}

void RiggedMesh::uploadBuffers() {
    vertexBuffer = uploadBuffer(GL_ARRAY_BUFFER, vertices);
    influenceBuffer = uploadBuffer(GL_ARRAY_BUFFER, influences);
    indexBuffer = uploadBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);

    // The three uploads come before this array is bound because uploadBuffer unbinds its target.
    // Unbinding the element buffer while the array is bound would drop it from the array.
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    floatAttribute(0, 3, sizeof(RiggedVertex), offsetof(RiggedVertex, position));
    floatAttribute(1, 3, sizeof(RiggedVertex), offsetof(RiggedVertex, normal));
    floatAttribute(2, 2, sizeof(RiggedVertex), offsetof(RiggedVertex, texCoords));
    // Attributes 0 to 2 keep vertexBuffer, so switching the binding here only affects the
    // attributes set next.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, influenceBuffer);
    // Bone indices stay integers in the shader (ivec4), so they take the I variant.
    glEnableVertexAttribArray(3);
    glVertexAttribIPointer(3, 4, GL_INT, sizeof(BoneInfluence),
                           reinterpret_cast<const void*>(offsetof(BoneInfluence, boneIds)));
    // Each weight is read as four floats, one per bone id at location 3.
    floatAttribute(4, 4, sizeof(BoneInfluence), offsetof(BoneInfluence, weights));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Bound while the vertex array is, so the array records it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBindVertexArray(0);
}

void RiggedMesh::drawMesh(const Shader& shader) const {
    static const std::vector<std::string> numberedTypes = {"texture_diffuse", "texture_specular"};
    bindMeshTextures(shader.programId, textures, numberedTypes, SamplerOrder::TextureThenSampler);
    glBindVertexArray(vertexArray);
    // The count is indices, not triangles: 36 indices draw 12 triangles. The nullptr offset starts
    // at the beginning of the element buffer the array recorded.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    // It is given the same count of textures that bindMeshTextures bound.
    unbindMeshTextures(textures.size());
}
