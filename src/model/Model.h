#pragma once
// A static model imported from a file with its materials' textures and its bounds. The level's
// scenery, the loose rocks and boxes, the food, the overlays and the collision-only geometry are
// all Models.
#include "model/Mesh.h"
#include "model/texture/Texture.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <string>
#include <vector>

class Shader;
struct aiMaterial;
struct aiMesh;
struct aiNode;
struct aiScene;

// The importer's post-processing for static models: tangent space, joined vertices, triangles,
// flat normals where the file has none, and UVs with the origin at the top as textures are stored.
inline constexpr unsigned int kStaticImportFlags = 0x80002B;

class Model {
public:
    Model() = default; // empty: no meshes, bounds inverted
    // Loads the file (needs a current GL context) and prints "obj-File <path> loaded".
    explicit Model(const std::string& path);

    // Sets the "model" uniform and draws every mesh; the shader's program must be current.
    void draw(const Shader& shader, const glm::mat4& modelMatrix) const;

    std::vector<Texture> textureCache;
    std::vector<Mesh> meshes;
    std::string baseDirectory;
    glm::vec3 boundsMin{std::numeric_limits<float>::max()};
    glm::vec3 boundsMax{-std::numeric_limits<float>::max()};
    uint32_t faceCount = 0; // faces of the LAST mesh built

private:
    void loadFromFile(const std::string& path);
    void collectNodeMeshes(const aiNode* node, const aiScene* scene);
    Mesh buildMesh(const aiMesh* mesh, const aiScene* scene);
    std::vector<Texture> collectTextures(const aiMaterial* material, int textureType,
                                         const std::string& typeName);
};

// Reads directory + "/" + path into a new GL texture; returns the name even when the image
// could not be read (it then has no image).
uint32_t textureFromFile(const std::string& path, const std::string& directory);
