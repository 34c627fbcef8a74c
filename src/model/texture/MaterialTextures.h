#pragma once
// Gathering the textures a material names, through a model's own texture cache: an image that one
// model names several times (in one material or in many) is loaded once, and every later mention
// reuses the first record, type included.
#include "model/texture/Texture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct aiMaterial;
struct aiMesh;
struct aiScene;

// Loads the image a material path names and returns its GL texture name (with or without image).
using TextureLoader = std::function<uint32_t(const std::string& path)>;

// The material's textures of one importer texture type, in the material's order. A path found in
// `cache` (exact bytes) gives a copy of the cached record; any other is loaded with `load`, typed
// `typeName` and added to the cache, whether or not its image could be read.
std::vector<Texture> collectMaterialTextures(const aiMaterial* material, int textureType,
                                             const std::string& typeName,
                                             std::vector<Texture>& cache,
                                             const TextureLoader& load);

// The mesh's material, or null when its material index names no material of the scene.
const aiMaterial* meshMaterial(const aiMesh* mesh, const aiScene* scene);

// The folder material paths are resolved against: the model file's path up to its last "/", or the
// whole path when it has none.
std::string modelDirectory(const std::string& modelPath);
