#include "model/Mesh.h"

#include <utility>

Mesh::Mesh(std::vector<Vertex> v, std::vector<uint32_t> i, std::vector<Texture> t)
    : vertices(std::move(v)), indices(std::move(i)), textures(std::move(t)) {
    uploadBuffers();
}
