/*
 * Builds a mesh's texture records from its material through a caller-owned cache that lasts across
 * calls, and finds the mesh's material and the folder its texture paths resolve against.
 */
#include "model/texture/MaterialTextures.h"

#include <algorithm>
#include <assimp/material.h>
#include <assimp/scene.h>

std::vector<Texture> collectMaterialTextures(const aiMaterial* material, int textureType,
                                             const std::string& typeName,
                                             std::vector<Texture>& cache,
                                             const TextureLoader& load) {
    std::vector<Texture> result;
    if (material == nullptr) {
        return result;
    }
    const auto type = static_cast<aiTextureType>(textureType);
    for (unsigned int i = 0; i < aiGetMaterialTextureCount(material, type); ++i) {
        aiString path;
        aiGetMaterialTexture(material, type, i, &path);
        // The key takes path.length bytes rather than stopping at the first NUL, so the cache
        // compares the exact stored bytes.
        const std::string key(path.C_Str(), path.length);
        // A linear scan over every record cached so far, in the order they were added.
        const auto cached = std::find_if(cache.begin(), cache.end(),
                                         [&key](const Texture& t) { return t.path == key; });
        if (cached != cache.end()) {
            result.push_back(*cached);
            continue;
        }
        Texture texture;
        texture.id = load(key);
        texture.type = typeName;
        texture.path = key;
        result.push_back(texture);
        cache.push_back(texture);
    }
    return result;
}

const aiMaterial* meshMaterial(const aiMesh* mesh, const aiScene* scene) {
    if (scene->mMaterials == nullptr || mesh->mMaterialIndex >= scene->mNumMaterials) {
        return nullptr;
    }
    return scene->mMaterials[mesh->mMaterialIndex];
}

std::string modelDirectory(const std::string& modelPath) {
    const size_t slash = modelPath.find_last_of('/');
    // A slash at the very start gives an empty folder: "/rock.obj" yields "", while "rock.obj"
    // yields itself.
    return slash == std::string::npos ? modelPath : modelPath.substr(0, slash);
}
