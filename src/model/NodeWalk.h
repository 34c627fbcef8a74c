#pragma once
// The order in which a model's meshes are built: depth first through the node tree, a node's own
// meshes before its children's. A mesh two nodes name is visited twice.
#include <assimp/scene.h>

// Calls visit(mesh) for every mesh the node and its descendants name. An index past the scene's
// mesh list is skipped rather than read.
template <typename Visit>
void forEachNodeMesh(const aiNode* node, const aiScene* scene, Visit&& visit) {
    for (unsigned int i = 0; i < node->mNumMeshes; ++i) {
        if (node->mMeshes[i] < scene->mNumMeshes) {
            visit(scene->mMeshes[node->mMeshes[i]]);
        }
    }
    for (unsigned int i = 0; i < node->mNumChildren; ++i) {
        forEachNodeMesh(node->mChildren[i], scene, visit);
    }
}
