/*
 * Imports a skinned model and builds its GPU meshes, textures and one bone table for the whole
 * model. Loading goes through importScene and rejects skeletons with more than kMaxBones distinct
 * bone names. It then stores the root's inverse transform and the first animation's tick rate, and
 * walks the node tree, building one RiggedMesh per mesh reference. A bone gets its index the first
 * time its name is met in any mesh, so meshes that share a bone share its slot in bones.
 */
#include "model/animation/AnimatedModel.h"

#include "model/NodeWalk.h"
#include "model/TriangleIndices.h"
#include "model/import/SceneImport.h"
#include "model/texture/MaterialTextures.h"
#include "model/texture/TextureImage.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <glad/gl.h>
#include <iostream>
#include <set>
#include <string_view>

namespace {
static_assert(kSkinnedImportFlags == (aiProcess_Triangulate | aiProcess_FlipUVs),
              "the skinned models' import flags");

// aiString carries an explicit length, so the view uses it rather than a terminator. The view
// points into the scene's storage and is valid only while the scene lives.
std::string_view nameOf(const aiString& name) {
    return std::string_view(name.data, name.length);
}

// Distinct bone names over the scene's meshes: the size the model's bone table will reach.
size_t countDistinctBones(const aiScene* scene) {
    // A set, so a name several meshes share counts once: meshes naming {hip, knee} and {knee,
    // foot} give 3.
    std::set<std::string_view> names;
    for (unsigned int m = 0; scene->mMeshes != nullptr && m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        for (unsigned int b = 0; mesh->mBones != nullptr && b < mesh->mNumBones; ++b) {
            names.insert(nameOf(mesh->mBones[b]->mName));
        }
    }
    return names.size();
}
} // namespace

AnimatedModel::AnimatedModel(const std::string& path)
    : importer(std::make_shared<Assimp::Importer>()) {
    loadFromFile(path);
    std::cout << "anim-File " << path << " loaded" << std::endl;
}

std::array<int32_t, AnimatedModel::kMaxBones> AnimatedModel::makeUnsetLocations() {
    std::array<int32_t, kMaxBones> locations{};
    locations.fill(-1);
    return locations;
}

void AnimatedModel::loadFromFile(const std::string& path) {
    const aiScene* imported = importScene(*importer, path, kSkinnedImportFlags);
    if (imported == nullptr) {
        return;
    }
    // The shaders hold kMaxBones matrices; a larger skeleton would be drawn torn apart.
    const size_t distinctBones = countDistinctBones(imported);
    if (distinctBones > kMaxBones) {
        std::cout << "ERROR::ANIMATION:: " << path << " has " << distinctBones
                  << " bones, more than the " << kMaxBones << " a skinned shader holds"
                  << std::endl;
        // Freeing before the assignment leaves scene null, so the model stays empty and
        // evaluatePose does nothing.
        importer->FreeScene();
        return;
    }
    scene = imported;
    globalInverse = scene->mRootNode->mTransformation;
    // visitNode multiplies every final matrix by this inverse, which takes the root node's own
    // transform back out of the pose.
    globalInverse.Inverse();
    const aiAnimation* animation = scene->mNumAnimations > 0 ? scene->mAnimations[0] : nullptr;
    const bool hasRate = animation != nullptr && animation->mTicksPerSecond != 0.0;
    // When the file gives no animation or a zero rate, 25 ticks per second is used. animationTime
    // multiplies the clock by this rate.
    ticksPerSecond = hasRate ? static_cast<float>(animation->mTicksPerSecond) : 25.0f;
    // This must be set before collectNodeMeshes, because the texture loader in collectTextures
    // reads files relative to it.
    baseDirectory = modelDirectory(path);
    // The names buildMesh prints for each bone follow this line.
    std::cout << "The following nodes have been found: " << std::endl;
    collectNodeMeshes(scene->mRootNode, scene);
}

void AnimatedModel::collectNodeMeshes(const aiNode* node, const aiScene* source) {
    // A mesh that two nodes name is built twice, giving two entries in meshes.
    forEachNodeMesh(node, source,
                    [&](const aiMesh* mesh) { meshes.push_back(buildMesh(mesh, source)); });
}

RiggedMesh AnimatedModel::buildMesh(const aiMesh* mesh, const aiScene* source) {
    // A mesh without normals or UVs leaves those fields at the values a default-constructed
    // RiggedVertex has.
    std::vector<RiggedVertex> vertices(mesh->mNumVertices);
    for (unsigned int i = 0; i < mesh->mNumVertices; ++i) {
        RiggedVertex& vertex = vertices[i];
        const aiVector3D& p = mesh->mVertices[i];
        vertex.position = glm::vec3(p.x, p.y, p.z);
        if (mesh->HasNormals()) {
            vertex.normal =
                glm::vec3(mesh->mNormals[i].x, mesh->mNormals[i].y, mesh->mNormals[i].z);
        }
        if (mesh->HasTextureCoords(0)) {
            vertex.texCoords =
                glm::vec2(mesh->mTextureCoords[0][i].x, mesh->mTextureCoords[0][i].y);
        }
    }

    std::vector<uint32_t> indices;
    // The returned count is not needed. Faces that are not well-formed triangles simply add no
    // indices.
    appendTriangleIndices(mesh, indices);

    const aiMaterial* material = meshMaterial(mesh, source);
    std::vector<Texture> textures =
        collectTextures(material, aiTextureType_DIFFUSE, "texture_diffuse");
    const std::vector<Texture> specular =
        collectTextures(material, aiTextureType_SPECULAR, "texture_specular");
    // All diffuse maps come before the specular ones in the mesh's texture list.
    textures.insert(textures.end(), specular.begin(), specular.end());

    // There is one influence per vertex, indexed by vertex id. The skinned import flags do not
    // join vertices, so the ids match the file's vertices.
    std::vector<BoneInfluence> influences(mesh->mNumVertices);
    for (unsigned int b = 0; mesh->mBones != nullptr && b < mesh->mNumBones; ++b) {
        const aiBone* bone = mesh->mBones[b];
        const std::string_view name = nameOf(bone->mName);
        std::cout << "        " << name << std::endl;
        auto found = boneIndexByName.find(name);
        // On the first sighting, the bone's offset is stored at index boneCount, and the map keeps
        // an owned copy of the name, since the view would dangle once the scene is freed. A later
        // mesh naming the same bone reuses the index and keeps the first offset. For example,
        // meshes with {hip, knee} and {knee, foot} give hip 0, knee 1 and foot 2.
        if (found == boneIndexByName.end()) {
            BoneRecord record;
            record.offset = bone->mOffsetMatrix;
            bones.push_back(record);
            found = boneIndexByName.emplace(std::string(name), boneCount++).first;
        }
        const auto index = static_cast<int32_t>(found->second);
        for (unsigned int w = 0; bone->mWeights != nullptr && w < bone->mNumWeights; ++w) {
            const aiVertexWeight& weight = bone->mWeights[w];
            // A weight naming a vertex this mesh does not have is dropped, not written past the
            // list.
            if (weight.mVertexId < influences.size()) {
                // When all four slots are taken, add returns false and this weight is dropped
                // without renormalising the others.
                influences[weight.mVertexId].add(index, weight.mWeight);
            }
        }
    }
    return RiggedMesh(std::move(vertices), std::move(indices), std::move(textures),
                      std::move(influences));
}

std::vector<Texture> AnimatedModel::collectTextures(const aiMaterial* material, int textureType,
                                                    const std::string& typeName) {
    // Textures already in textureCache are handed over to collectMaterialTextures together with
    // the loader.
    return collectMaterialTextures(
        material, textureType, typeName, textureCache,
        [this](const std::string& path) { return loadTextureFile(path, baseDirectory); });
}

uint32_t loadTextureFile(const std::string& path, const std::string& directory) {
    GLuint texture = 0;
    // The name is created before the upload, so a failed read still returns a usable texture that
    // has no image.
    glGenTextures(1, &texture);
    if (!uploadTextureImage(texture, directory + "/" + path)) {
        std::cout << "Texture failed to load for path: " << path << std::endl;
    }
    return texture;
}
