/*
 * Uploads one mesh's vertex and index lists into a GL vertex array and draws them. The constructor
 * moves the three lists in and uploads at once, so the GL object names are set before any draw.
 * drawMesh binds the textures, sets the "emissive" uniform, draws every index as a triangle list
 * and unbinds the textures. The attribute table ties each shader location to a Vertex field
 * offset, so the table and the Vertex layout must agree.
 */
#include "model/Mesh.h"

#include "model/texture/TextureUnits.h"
#include "render/shader/Shader.h"

#include <cstddef>
#include <glad/gl.h>
#include <utility>

namespace {
// Components counts floats; offset is the field's byte position inside Vertex, which GL reads as
// an offset into the bound vertex buffer.
struct VertexAttribute {
    GLint components;
    size_t offset;
};

// Locations 0 to 4 of the static shaders, in vertex field order.
constexpr VertexAttribute kVertexAttributes[] = {
    {3, offsetof(Vertex, position)},  {3, offsetof(Vertex, normal)},
    {2, offsetof(Vertex, texCoords)}, {3, offsetof(Vertex, tangent)},
    {3, offsetof(Vertex, bitangent)},
};
} // namespace

Mesh::Mesh(std::vector<Vertex> v, std::vector<uint32_t> i, std::vector<Texture> t)
    : vertices(std::move(v)), indices(std::move(i)), textures(std::move(t)) {
    uploadBuffers();
}

void Mesh::uploadBuffers() {
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &indexBuffer);
    glBindVertexArray(vertexArray);

    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);

    // Location i reads entry i of the table, so the bound of 5 must match its five entries; every
    // attribute shares the stride sizeof(Vertex).
    for (GLuint location = 0; location < 5; ++location) {
        const VertexAttribute& attribute = kVertexAttributes[location];
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, attribute.components, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(attribute.offset));
    }
    // The element buffer binding is part of the vertex array's state, so it stays with this mesh
    // after the unbind.
    glBindVertexArray(0);
}

void Mesh::drawMesh(const Shader& shader) const {
    static const std::vector<std::string> numberedTypes = {"texture_diffuse", "texture_specular",
                                                           "texture_normal", "texture_height"};
    bindMeshTextures(shader.programId, textures, numberedTypes, SamplerOrder::SamplerThenTexture);
    // Set on every draw, so no mesh keeps the glow of the one drawn before it.
    glUniform3f(glGetUniformLocation(shader.programId, "emissive"), emissive.x, emissive.y,
                emissive.z);
    glBindVertexArray(vertexArray);
    // The count is of indices, not triangles: 12 indices draw 4 triangles, read from the element
    // buffer's first byte.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    unbindMeshTextures(textures.size());
}
