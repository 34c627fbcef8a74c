/*
 * Turns the plain plans from SceneFiles.h into an importer scene and saves it as assbin through
 * the importer's exporter. writeSceneFile builds the node tree, then the meshes with their faces
 * and bones, then the materials and an optional animation, all under one unique_ptr to the scene.
 * The importer's records free the arrays they are handed, so the raw new[] allocations here are
 * owned by the scene once they are attached. triangleMesh and quadGridObj are ready-made inputs:
 * the first is a plan, the second OBJ text.
 */
#include "model/SceneFiles.h"

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <memory>
#include <sstream>

namespace {
// An empty list gives nullptr, so a record whose count is zero holds no array.
template <typename T> T* copyArray(const std::vector<T>& items) {
    if (items.empty()) {
        return nullptr;
    }
    T* copy = new T[items.size()];
    std::copy(items.begin(), items.end(), copy);
    return copy;
}

// Builds the tree recursively. Children are built before addChildren attaches them, which also
// sets their parent pointers.
aiNode* buildNode(const NodePlan& plan) {
    auto* node = new aiNode(plan.name);
    node->mTransformation = plan.transform;
    // Mesh indices are copied unchecked, so a plan may name meshes the scene lacks.
    node->mNumMeshes = static_cast<unsigned int>(plan.meshes.size());
    node->mMeshes = copyArray(plan.meshes);
    if (!plan.children.empty()) {
        std::vector<aiNode*> children;
        for (const NodePlan& child : plan.children) {
            children.push_back(buildNode(child));
        }
        node->addChildren(static_cast<unsigned int>(children.size()), children.data());
    }
    return node;
}

aiMesh* buildMesh(const MeshPlan& plan) {
    auto* mesh = new aiMesh;
    // Every mesh is flagged as triangles, whatever sizes its faces have, so lines and points reach
    // the importer under that flag.
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = static_cast<unsigned int>(plan.positions.size());
    mesh->mVertices = copyArray(plan.positions);
    if (!plan.uvs.empty()) {
        // Only the first channel is written: stored as 3D vectors with two components in use.
        mesh->mTextureCoords[0] = copyArray(plan.uvs);
        mesh->mNumUVComponents[0] = 2;
    }
    mesh->mNumFaces = static_cast<unsigned int>(plan.faces.size());
    // The importer's records free their arrays only when their count is not zero.
    mesh->mFaces = plan.faces.empty() ? nullptr : new aiFace[plan.faces.size()];
    for (size_t f = 0; f < plan.faces.size(); ++f) {
        // Each face keeps its own index count and indices, with no check against the vertex list.
        mesh->mFaces[f].mNumIndices = static_cast<unsigned int>(plan.faces[f].size());
        mesh->mFaces[f].mIndices = copyArray(plan.faces[f]);
    }
    mesh->mMaterialIndex = plan.material;
    mesh->mNumBones = static_cast<unsigned int>(plan.bones.size());
    mesh->mBones = plan.bones.empty() ? nullptr : new aiBone*[plan.bones.size()];
    for (size_t b = 0; b < plan.bones.size(); ++b) {
        auto* bone = new aiBone;
        bone->mName = plan.bones[b].name;
        bone->mOffsetMatrix = plan.bones[b].offset;
        bone->mNumWeights = static_cast<unsigned int>(plan.bones[b].weights.size());
        bone->mWeights = new aiVertexWeight[plan.bones[b].weights.size()];
        for (size_t w = 0; w < plan.bones[b].weights.size(); ++w) {
            // Vertex indices and weights go in as given, even ones naming vertices the mesh lacks.
            bone->mWeights[w] =
                aiVertexWeight(plan.bones[b].weights[w].first, plan.bones[b].weights[w].second);
        }
        mesh->mBones[b] = bone;
    }
    return mesh;
}

aiAnimation* buildAnimation(const AnimationPlan& plan) {
    auto* animation = new aiAnimation;
    animation->mDuration = plan.duration;
    animation->mTicksPerSecond = plan.ticksPerSecond;
    animation->mNumChannels = static_cast<unsigned int>(plan.channels.size());
    animation->mChannels = plan.channels.empty() ? nullptr : new aiNodeAnim*[plan.channels.size()];
    for (size_t c = 0; c < plan.channels.size(); ++c) {
        const ChannelPlan& from = plan.channels[c];
        auto* channel = new aiNodeAnim;
        channel->mNodeName = from.node;
        channel->mNumPositionKeys = static_cast<unsigned int>(from.positions.size());
        channel->mPositionKeys = copyArray(from.positions);
        channel->mNumRotationKeys = static_cast<unsigned int>(from.rotations.size());
        channel->mRotationKeys = copyArray(from.rotations);
        channel->mNumScalingKeys = static_cast<unsigned int>(from.scalings.size());
        channel->mScalingKeys = copyArray(from.scalings);
        animation->mChannels[c] = channel;
    }
    return animation;
}
} // namespace

bool writeSceneFile(const ScenePlan& plan, const std::string& path) {
    // The unique_ptr frees the whole scene, and everything attached to it, once export returns,
    // whether it succeeded or failed.
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = buildNode(plan.root);
    scene->mNumMeshes = static_cast<unsigned int>(plan.meshes.size());
    scene->mMeshes = new aiMesh*[plan.meshes.size()];
    for (size_t m = 0; m < plan.meshes.size(); ++m) {
        scene->mMeshes[m] = buildMesh(plan.meshes[m]);
    }
    // There is always at least one material, so material index 0 is valid even when the plan names
    // no maps.
    const size_t materials = plan.diffuseMaps.empty() ? 1 : plan.diffuseMaps.size();
    scene->mNumMaterials = static_cast<unsigned int>(materials);
    scene->mMaterials = new aiMaterial*[materials];
    for (size_t m = 0; m < materials; ++m) {
        scene->mMaterials[m] = new aiMaterial;
        // An empty entry still makes a material, just one with no diffuse texture.
        if (m < plan.diffuseMaps.size() && !plan.diffuseMaps[m].empty()) {
            aiString file(plan.diffuseMaps[m]);
            scene->mMaterials[m]->AddProperty(&file, AI_MATKEY_TEXTURE_DIFFUSE(0));
        }
    }
    if (plan.animation) {
        scene->mNumAnimations = 1;
        scene->mAnimations = new aiAnimation* [1] { buildAnimation(*plan.animation) };
    }
    Assimp::Exporter exporter;
    // True only when the exporter reports success. Any other return, such as an unwritable path,
    // gives false.
    return exporter.Export(scene.get(), "assbin", path) == aiReturn_SUCCESS;
}

MeshPlan triangleMesh() {
    MeshPlan mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Texture coordinates are stored as 3D vectors with z = 0; only x and y count.
    mesh.uvs = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faces = {{0, 1, 2}};
    return mesh;
}

std::string quadGridObj(int n) {
    std::ostringstream grid;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            // z = (i * j) % 7 gives the grid uneven heights, and uv = (i/n, j/n) spans 0..1 over
            // the whole grid.
            grid << "v " << i << ' ' << j << ' ' << (i * j) % 7 << "\nvt " << float(i) / n << ' '
                 << float(j) / n << '\n';
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Vertex (i, j) is number i*(n+1)+j+1, counting from 1. So for n = 1 the single quad
            // is "f 1/1 2/2 4/4 3/3", which goes round its corners in order.
            const int a = i * (n + 1) + j + 1, b = a + 1, c = a + n + 1, d = c + 1;
            grid << "f " << a << '/' << a << ' ' << b << '/' << b << ' ' << d << '/' << d << ' '
                 << c << '/' << c << '\n';
        }
    }
    return grid.str();
}
