#include "model/SceneFiles.h"

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <memory>

namespace {
template <typename T> T* copyArray(const std::vector<T>& items) {
    if (items.empty()) {
        return nullptr;
    }
    T* copy = new T[items.size()];
    std::copy(items.begin(), items.end(), copy);
    return copy;
}

aiNode* buildNode(const NodeSpec& spec) {
    auto* node = new aiNode(spec.name);
    node->mTransformation = spec.transform;
    node->mNumMeshes = static_cast<unsigned int>(spec.meshes.size());
    node->mMeshes = copyArray(spec.meshes);
    if (!spec.children.empty()) {
        std::vector<aiNode*> children;
        for (const NodeSpec& child : spec.children) {
            children.push_back(buildNode(child));
        }
        node->addChildren(static_cast<unsigned int>(children.size()), children.data());
    }
    return node;
}

aiMesh* buildMesh(const MeshSpec& spec) {
    auto* mesh = new aiMesh;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = static_cast<unsigned int>(spec.positions.size());
    mesh->mVertices = copyArray(spec.positions);
    if (!spec.uvs.empty()) {
        mesh->mTextureCoords[0] = copyArray(spec.uvs);
        mesh->mNumUVComponents[0] = 2;
    }
    mesh->mNumFaces = static_cast<unsigned int>(spec.faces.size());
    mesh->mFaces = new aiFace[spec.faces.size()];
    for (size_t f = 0; f < spec.faces.size(); ++f) {
        mesh->mFaces[f].mNumIndices = static_cast<unsigned int>(spec.faces[f].size());
        mesh->mFaces[f].mIndices = copyArray(spec.faces[f]);
    }
    mesh->mMaterialIndex = spec.material;
    mesh->mNumBones = static_cast<unsigned int>(spec.bones.size());
    mesh->mBones = spec.bones.empty() ? nullptr : new aiBone*[spec.bones.size()];
    for (size_t b = 0; b < spec.bones.size(); ++b) {
        auto* bone = new aiBone;
        bone->mName = spec.bones[b].name;
        bone->mOffsetMatrix = spec.bones[b].offset;
        bone->mNumWeights = static_cast<unsigned int>(spec.bones[b].weights.size());
        bone->mWeights = new aiVertexWeight[spec.bones[b].weights.size()];
        for (size_t w = 0; w < spec.bones[b].weights.size(); ++w) {
            bone->mWeights[w] =
                aiVertexWeight(spec.bones[b].weights[w].first, spec.bones[b].weights[w].second);
        }
        mesh->mBones[b] = bone;
    }
    return mesh;
}

aiAnimation* buildAnimation(const AnimationSpec& spec) {
    auto* animation = new aiAnimation;
    animation->mDuration = spec.duration;
    animation->mTicksPerSecond = spec.ticksPerSecond;
    animation->mNumChannels = static_cast<unsigned int>(spec.channels.size());
    animation->mChannels = new aiNodeAnim*[spec.channels.size()];
    for (size_t c = 0; c < spec.channels.size(); ++c) {
        const ChannelSpec& from = spec.channels[c];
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

bool writeSceneFile(const SceneSpec& spec, const std::string& path) {
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = buildNode(spec.root);
    scene->mNumMeshes = static_cast<unsigned int>(spec.meshes.size());
    scene->mMeshes = new aiMesh*[spec.meshes.size()];
    for (size_t m = 0; m < spec.meshes.size(); ++m) {
        scene->mMeshes[m] = buildMesh(spec.meshes[m]);
    }
    const size_t materials = spec.diffuseMaps.empty() ? 1 : spec.diffuseMaps.size();
    scene->mNumMaterials = static_cast<unsigned int>(materials);
    scene->mMaterials = new aiMaterial*[materials];
    for (size_t m = 0; m < materials; ++m) {
        scene->mMaterials[m] = new aiMaterial;
        if (m < spec.diffuseMaps.size() && !spec.diffuseMaps[m].empty()) {
            aiString file(spec.diffuseMaps[m]);
            scene->mMaterials[m]->AddProperty(&file, AI_MATKEY_TEXTURE_DIFFUSE(0));
        }
    }
    if (spec.animation) {
        scene->mNumAnimations = 1;
        scene->mAnimations = new aiAnimation* [1] { buildAnimation(*spec.animation) };
    }
    Assimp::Exporter exporter;
    return exporter.Export(scene.get(), "assbin", path) == aiReturn_SUCCESS;
}

MeshSpec triangleMesh() {
    MeshSpec mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.uvs = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faces = {{0, 1, 2}};
    return mesh;
}
