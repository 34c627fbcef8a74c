#pragma once
// Writing small model files for the loader tests: a scene described in plain lists is built as an
// importer scene and saved in the importer's own binary format, which keeps whatever it is given,
// malformed data included (weights naming absent vertices, faces past the vertex list).
#include <array>
#include <assimp/anim.h>
#include <assimp/matrix4x4.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct BonePlan {
    std::string name;
    aiMatrix4x4 offset;
    std::vector<std::pair<unsigned int, float>> weights; // vertex, weight
};

struct MeshPlan {
    std::vector<aiVector3D> positions;
    std::vector<std::vector<unsigned int>> faces;
    std::vector<aiVector3D> uvs; // empty: no texture coordinates
    unsigned int material = 0;
    std::vector<BonePlan> bones;
};

struct NodePlan {
    std::string name;
    aiMatrix4x4 transform;
    std::vector<unsigned int> meshes;
    std::vector<NodePlan> children;
};

struct ChannelPlan {
    std::string node;
    std::vector<aiVectorKey> positions;
    std::vector<aiQuatKey> rotations;
    std::vector<aiVectorKey> scalings;
};

struct AnimationPlan {
    double duration = 0.0;
    double ticksPerSecond = 0.0;
    std::vector<ChannelPlan> channels;
};

struct ScenePlan {
    NodePlan root;
    std::vector<MeshPlan> meshes;
    std::vector<std::string> diffuseMaps; // one material per entry; "" for none
    std::optional<AnimationPlan> animation;
};

// Saves the scene as `path` (an .assbin file); returns false when the exporter refused it.
bool writeSceneFile(const ScenePlan& plan, const std::string& path);

// One triangle (0,0,0) (1,0,0) (0,1,0) with texture coordinates, material 0.
MeshPlan triangleMesh();

// The OBJ text of a flat n x n grid of textured quads: a file that keeps the importer busy a while
// and makes a large scene (n = 300 comes to some 39 MB in the importer's format).
std::string quadGridObj(int n);
