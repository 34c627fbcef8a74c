/*
 * Flattens an imported mesh's faces into a triangle index list that can be appended to an existing
 * one.
 */
#include "model/TriangleIndices.h"

#include <assimp/mesh.h>

uint32_t appendTriangleIndices(const aiMesh* mesh, std::vector<uint32_t>& indices) {
    uint32_t kept = 0;
    // A mesh without a face array adds nothing and returns 0.
    if (mesh->mFaces == nullptr) {
        return kept;
    }
    // Reserves room as if every face were a triangle; skipped faces only leave capacity unused.
    indices.reserve(indices.size() + size_t{3} * mesh->mNumFaces);
    for (unsigned int f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        if (face.mNumIndices != 3 || face.mIndices == nullptr) {
            continue;
        }
        const unsigned int* corner = face.mIndices;
        if (corner[0] >= mesh->mNumVertices || corner[1] >= mesh->mNumVertices ||
            corner[2] >= mesh->mNumVertices) {
            continue;
        }
        indices.insert(indices.end(), {corner[0], corner[1], corner[2]});
        ++kept;
    }
    // The list grew by exactly 3 * kept indices.
    return kept;
}
