#pragma once
// A skinned character imported from a file, with its bone table and the first animation of the
// file, which it loops while it is drawn. The cub, the mother and the cowboy are AnimatedModels.
//
// Use: construct once with a current GL context; every frame, for each program it is drawn with,
// make the program current, call refreshBoneLocations(shader) and then draw(shader, modelMatrix).
// draw poses the skeleton at the window library's clock; evaluatePose(seconds) does the same pose
// without GL, for tests and tools.
//
// Copies share the imported scene (kept alive by whichever copy lives longest) and the GL objects.
// A file that cannot be imported, or whose skeleton has more than kMaxBones bones, gives an empty
// model that draws nothing. A file without animation is drawn in the pose its nodes give it.
#include "model/animation/BoneRecord.h"
#include "model/animation/RiggedMesh.h"
#include "model/texture/Texture.h"

#include <array>
#include <assimp/matrix4x4.h>
#include <assimp/matrix4x4.inl> // the matrix type's member definitions
#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Shader;
struct aiAnimation;
struct aiMaterial;
struct aiMesh;
struct aiNode;
struct aiScene;
namespace Assimp {
class Importer;
}

// The importer's post-processing for skinned models: triangles and flipped UVs only. Weights are
// not limited and vertices not joined, so the influence lists match the file's vertices one to one.
inline constexpr unsigned int kSkinnedImportFlags = 0x800008;

class AnimatedModel {
public:
    // The size of the skinned shaders' "bones" array.
    static constexpr uint32_t kMaxBones = 100;

    AnimatedModel() = default; // empty: no scene, no meshes
    // Loads the file (needs a current GL context) and prints "anim-File <path> loaded".
    explicit AnimatedModel(const std::string& path);

    // Looks up "bones[0]" to "bones[99]" in the shader's program; call it right before each draw.
    void refreshBoneLocations(const Shader& shader);
    // Sets "model", poses the skeleton at glfwGetTime(), uploads the bone matrices (transposed)
    // through the refreshed locations and draws every mesh. The program must be current.
    void draw(const Shader& shader, const glm::mat4& modelMatrix);
    // As draw, in the pose the last draw or evaluatePose left: a paused game holds its characters
    // still. A model never posed takes the pose of the moment.
    void drawHeldPose(const Shader& shader, const glm::mat4& modelMatrix);
    // Recomputes every reached bone's final matrix for the clock reading `seconds`. No GL.
    void evaluatePose(double seconds);
    // Asks for the pose at the clock reading `seconds` and leaves the work to the next held-pose
    // draw, which poses once for every pass of its frame. Frames that are not drawn (the tests
    // play thousands) pose nothing, and a paused game still holds the pose last asked for.
    void poseAt(double seconds) { wantedPose = seconds; }
    // Computes the pose last asked for by poseAt, if not yet done: what the next held-pose draw
    // shows. No GL.
    void settlePose();
    // The first animation's time in ticks at that clock reading, looped over its duration.
    float animationTime(double seconds) const;

    std::vector<Texture> textureCache;
    std::vector<RiggedMesh> meshes;
    std::vector<BoneRecord> bones; // position = bone index, shared by all meshes
    std::map<std::string, uint32_t, std::less<>> boneIndexByName;
    std::shared_ptr<Assimp::Importer> importer; // owns the scene
    const aiScene* scene = nullptr;
    aiMatrix4x4 globalInverse;
    std::string baseDirectory;
    float ticksPerSecond = 0.0f;
    uint32_t boneCount = 0;
    bool posed = false;               // evaluatePose has run at least once
    double posedAt = 0.0;             // the clock reading of the pose the bones hold
    std::optional<double> wantedPose; // asked for by poseAt, not yet computed
    std::array<int32_t, kMaxBones> boneLocations = makeUnsetLocations();

private:
    static std::array<int32_t, kMaxBones> makeUnsetLocations();
    void loadFromFile(const std::string& path);
    void collectNodeMeshes(const aiNode* node, const aiScene* scene);
    RiggedMesh buildMesh(const aiMesh* mesh, const aiScene* scene);
    std::vector<Texture> collectTextures(const aiMaterial* material, int textureType,
                                         const std::string& typeName);
    void visitNode(float animationTime, const aiNode* node, const aiMatrix4x4& parentMatrix,
                   const aiAnimation* animation);
};

// Reads directory + "/" + path into a new GL texture; returns the name even when the image could
// not be read (it then has no image). The skinned models' counterpart of textureFromFile.
uint32_t loadTextureFile(const std::string& path, const std::string& directory);
