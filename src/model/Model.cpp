/*
 * Loads a static model through the shared scene import, builds a Mesh with its textures and glow
 * for each mesh reachable from the root node, and draws them all under one model matrix. State is
 * kept across meshes: the bounds grow with every vertex, faceCount is set from each mesh in turn,
 * and textureCache is handed to every texture lookup. baseDirectory must be set before the meshes
 * are built, since texture paths are joined to it.
 */
#include "model/Model.h"

#include "model/NodeWalk.h"
#include "model/TangentBasis.h"
#include "model/TriangleIndices.h"
#include "model/import/SceneImport.h"
#include "model/texture/MaterialTextures.h"
#include "model/texture/TextureImage.h"
#include "render/shader/Shader.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cmath>
#include <glad/gl.h>
#include <glm/common.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <iostream>

namespace {
// The build fails if the shared flag constant changes, so the normals, tangents, flipped UVs and
// triangles read below keep the steps that produce them.
static_assert(kStaticImportFlags ==
                  (aiProcess_CalcTangentSpace | aiProcess_JoinIdenticalVertices |
                   aiProcess_Triangulate | aiProcess_GenNormals | aiProcess_FlipUVs),
              "the static models' import flags");

// The brightest glow a material may ask for: lantern glass well past white, nothing blinding.
constexpr float kMaxEmissive = 4.0f;

glm::vec3 toVec3(const aiVector3D& v) {
    return glm::vec3(v.x, v.y, v.z);
}
} // namespace

Model::Model(const std::string& path) {
    loadFromFile(path);
    std::cout << "obj-File " << path << " loaded" << std::endl;
}

void Model::loadFromFile(const std::string& path) {
    Assimp::Importer importer;
    // On a failed import the model stays empty, with no meshes, and the constructor still prints
    // its loaded line.
    const aiScene* scene = importScene(importer, path, kStaticImportFlags);
    if (scene == nullptr) {
        return;
    }
    // Set before the meshes are built: the texture loader in collectTextures reads it.
    baseDirectory = modelDirectory(path);
    collectNodeMeshes(scene->mRootNode, scene);
}

void Model::collectNodeMeshes(const aiNode* node, const aiScene* scene) {
    forEachNodeMesh(node, scene,
                    [&](const aiMesh* mesh) { meshes.push_back(buildMesh(mesh, scene)); });
}

Mesh Model::buildMesh(const aiMesh* mesh, const aiScene* scene) {
    // Fields the mesh lacks, such as normals or the first UV set, keep Vertex's default values.
    std::vector<Vertex> vertices(mesh->mNumVertices);
    const bool hasTexCoords = mesh->HasTextureCoords(0);
    for (unsigned int i = 0; i < mesh->mNumVertices; ++i) {
        Vertex& vertex = vertices[i];
        vertex.position = toVec3(mesh->mVertices[i]);
        // The bounds span every mesh of the model, not only this one.
        boundsMin = glm::min(boundsMin, vertex.position);
        boundsMax = glm::max(boundsMax, vertex.position);
        if (mesh->HasNormals()) {
            vertex.normal = toVec3(mesh->mNormals[i]);
        }
        if (hasTexCoords) {
            vertex.texCoords =
                glm::vec2(mesh->mTextureCoords[0][i].x, mesh->mTextureCoords[0][i].y);
        }
        if (mesh->HasTangentsAndBitangents()) {
            vertex.tangent = toVec3(mesh->mTangents[i]);
            vertex.bitangent = toVec3(mesh->mBitangents[i]);
        } else {
            // With no tangents, the basis comes from the normal alone, which is the default normal
            // when the mesh has none either.
            const TangentBasis basis = fallbackTangentBasis(vertex.normal);
            vertex.tangent = basis.tangent;
            vertex.bitangent = basis.bitangent;
        }
    }

    std::vector<uint32_t> indices;
    faceCount = appendTriangleIndices(mesh, indices);

    const aiMaterial* material = meshMaterial(mesh, scene);
    std::vector<Texture> textures;
    // Normal maps sit in the material's height slot and height maps in its ambient slot.
    const std::pair<aiTextureType, const char*> slots[] = {
        {aiTextureType_DIFFUSE, "texture_diffuse"},
        {aiTextureType_SPECULAR, "texture_specular"},
        {aiTextureType_HEIGHT, "texture_normal"},
        {aiTextureType_AMBIENT, "texture_height"},
    };
    for (const auto& [type, typeName] : slots) {
        std::vector<Texture> found = collectTextures(material, type, typeName);
        textures.insert(textures.end(), found.begin(), found.end());
    }
    // Uploads to GL at once, so building needs a current context; emissive can follow, being read
    // on each draw.
    Mesh built(std::move(vertices), std::move(indices), std::move(textures));
    aiColor3D glow(0.0f, 0.0f, 0.0f);
    // Glow is kept only when the material has one and all three channels are finite: (10, -1, 0.5)
    // becomes (4, 0, 0.5).
    if (material != nullptr && material->Get(AI_MATKEY_COLOR_EMISSIVE, glow) == AI_SUCCESS &&
        std::isfinite(glow.r) && std::isfinite(glow.g) && std::isfinite(glow.b)) {
        // A hostile file's huge or negative glow would blind or black out the frame.
        built.emissive = glm::clamp(glm::vec3(glow.r, glow.g, glow.b), 0.0f, kMaxEmissive);
    }
    return built;
}

std::vector<Texture> Model::collectTextures(const aiMaterial* material, int textureType,
                                            const std::string& typeName) {
    return collectMaterialTextures(
        material, textureType, typeName, textureCache,
        [this](const std::string& path) { return textureFromFile(path, baseDirectory); });
}

// The matrix is set once here, and every mesh draws with it.
void Model::draw(const Shader& shader, const glm::mat4& modelMatrix) const {
    glUniformMatrix4fv(glGetUniformLocation(shader.programId, "model"), 1, GL_FALSE,
                       glm::value_ptr(modelMatrix));
    for (const Mesh& mesh : meshes) {
        mesh.drawMesh(shader);
    }
}

// The generated texture name is returned even when the image fails to load, so the mesh still
// binds an object.
uint32_t textureFromFile(const std::string& path, const std::string& directory) {
    const std::string fileName = directory + "/" + path;
    std::cout << fileName << '\n'; // not flushed: the model's closing line flushes
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (!uploadTextureImage(texture, fileName)) {
        std::cout << "Texture failed to load at path: " << path << std::endl;
    }
    return texture;
}
