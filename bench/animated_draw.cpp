// How long one skinned character's draw takes on the CPU: the pose at the clock, the bone upload
// and the mesh draws. The character is a chain of 20 bones, each animated with 50 keys of every
// kind, about the size of the game's characters. Run under xvfb-run from the repository root.
#include "HiddenGlContext.h"
#include "model/animation/AnimatedModel.h"
#include "render/shader/Shader.h"

#include <GLFW/glfw3.h>
#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <glad/gl.h>
#include <iostream>
#include <memory>
#include <sstream>

namespace {
// readyStage compares the loaded character's boneCount with this, so a model that loses any bone
// makes every benchmark skip; the shader's bones[100] array leaves room for up to 100.
constexpr unsigned int kBones = 20;
constexpr unsigned int kKeys = 50;
// Keys sit at ticks 0 through 49, so a duration of 49 ticks runs exactly from the first key to the
// last; at 24 ticks a second that is about 2.04 s.
constexpr double kDuration = 49.0; // ticks: one key per tick

// One triangle per bone, wholly weighted to it, and a chain of nodes "bone0" > "bone1" > ...
std::unique_ptr<aiScene> buildCharacter() {
    // The arrays below are raw new[] allocations in Assimp's own layout, which the aiScene
    // destructor deletes when the unique_ptr lets go.
    auto scene = std::make_unique<aiScene>();
    scene->mNumMaterials = 1;
    // The mesh's material index 0 has to name an existing material, so one default material is
    // enough.
    scene->mMaterials = new aiMaterial* [1] { new aiMaterial };

    auto* mesh = new aiMesh;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 3 * kBones;
    mesh->mVertices = new aiVector3D[3 * kBones];
    mesh->mNumFaces = kBones;
    mesh->mFaces = new aiFace[kBones];
    mesh->mNumBones = kBones;
    mesh->mBones = new aiBone*[kBones];
    for (unsigned int b = 0; b < kBones; ++b) {
        // Triangle b starts at y = b * 0.05 and is 0.05 tall, so the 20 triangles stack end to
        // end, from y = 0 up to 1.0.
        const auto y = static_cast<float>(b) * 0.05f;
        mesh->mVertices[3 * b] = aiVector3D(-0.05f, y, 0.0f);
        mesh->mVertices[3 * b + 1] = aiVector3D(0.05f, y, 0.0f);
        mesh->mVertices[3 * b + 2] = aiVector3D(0.0f, y + 0.05f, 0.0f);
        mesh->mFaces[b].mNumIndices = 3;
        mesh->mFaces[b].mIndices = new unsigned int[3]{3 * b, 3 * b + 1, 3 * b + 2};
        auto* bone = new aiBone;
        bone->mName = aiString("bone" + std::to_string(b));
        // The offset undoes the triangle's height, so vertex 3b, at (-0.05, b * 0.05, 0), lands at
        // (-0.05, 0, 0) in its bone's space.
        aiMatrix4x4::Translation(aiVector3D(0.0f, -y, 0.0f), bone->mOffsetMatrix);
        bone->mNumWeights = 3;
        bone->mWeights = new aiVertexWeight[3]{{3 * b, 1.0f}, {3 * b + 1, 1.0f}, {3 * b + 2, 1.0f}};
        mesh->mBones[b] = bone;
    }
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh* [1] { mesh };

    // The root carries the mesh and the bones hang beneath it one inside the other, so posing the
    // last bone multiplies through all 20 ancestors.
    scene->mRootNode = new aiNode("character");
    scene->mRootNode->mNumMeshes = 1;
    scene->mRootNode->mMeshes = new unsigned int[1]{0};
    aiNode* parent = scene->mRootNode;
    for (unsigned int b = 0; b < kBones; ++b) {
        auto* node = new aiNode("bone" + std::to_string(b));
        // Each bone sits 0.05 above its parent; the position keys repeat the same offset, so only
        // the rotation keys move the chain.
        aiMatrix4x4::Translation(aiVector3D(0.0f, 0.05f, 0.0f), node->mTransformation);
        // Making the new node the next parent builds a single chain rather than 20 siblings.
        parent->addChildren(1, &node);
        parent = node;
    }

    auto* animation = new aiAnimation;
    animation->mDuration = kDuration;
    animation->mTicksPerSecond = 24.0;
    animation->mNumChannels = kBones;
    animation->mChannels = new aiNodeAnim*[kBones];
    for (unsigned int b = 0; b < kBones; ++b) {
        auto* channel = new aiNodeAnim;
        channel->mNodeName = aiString("bone" + std::to_string(b));
        channel->mNumPositionKeys = channel->mNumRotationKeys = channel->mNumScalingKeys = kKeys;
        channel->mPositionKeys = new aiVectorKey[kKeys];
        channel->mRotationKeys = new aiQuatKey[kKeys];
        channel->mScalingKeys = new aiVectorKey[kKeys];
        for (unsigned int k = 0; k < kKeys; ++k) {
            const double time = static_cast<double>(k);
            // A swing in radians of at most 0.3, shifted by the bone index so neighbouring bones
            // are out of step; for example bone 2 at key 2 gives 0.3 * sin(1.0), about 0.25.
            const float swing = 0.3f * std::sin(0.25f * static_cast<float>(k + b));
            channel->mPositionKeys[k] = aiVectorKey(time, aiVector3D(0.0f, 0.05f, 0.0f));
            channel->mRotationKeys[k] =
                aiQuatKey(time, aiQuaternion(aiVector3D(0.0f, 0.0f, 1.0f), swing));
            // Unit scale has no visible effect, but the keys still have to be interpolated, as in
            // a real character.
            channel->mScalingKeys[k] = aiVectorKey(time, aiVector3D(1.0f, 1.0f, 1.0f));
        }
        animation->mChannels[b] = channel;
    }
    scene->mNumAnimations = 1;
    scene->mAnimations = new aiAnimation* [1] { animation };
    return scene;
}

// Both stages are in one text, split by the "#shader" lines; it is written to a file because
// Shader reads its program from a path.
const char* kSkinningProgram = R"(#shader vertex
#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in ivec4 boneIds;
layout(location = 4) in vec4 weights;
uniform mat4 model;
uniform mat4 bones[100];
void main() {
    mat4 skin = bones[boneIds[0]] * weights[0] + bones[boneIds[1]] * weights[1]
              + bones[boneIds[2]] * weights[2] + bones[boneIds[3]] * weights[3];
    gl_Position = model * skin * vec4(aPos, 1.0);
}
#shader fragment
#version 330 core
out vec4 color;
void main() { color = vec4(1.0); }
)";

// The window, program and character, made once for all benchmarks of this run.
struct Stage {
    GLFWwindow* window = nullptr;
    Shader shader;
    std::unique_ptr<AnimatedModel> character;
};

Stage* stage() {
    // A static local runs this lambda once, on the first call; a null result is kept too, so a
    // failed set-up is not tried again.
    static Stage* made = []() -> Stage* {
        auto* s = new Stage;
        s->window = openHiddenGlContext(64, 64, "oskra-bench");
        if (s->window == nullptr) {
            return nullptr;
        }
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / "oskra-bench-animated-draw";
        std::filesystem::create_directories(folder);
        const std::string characterPath = (folder / "character.assbin").string();
        const std::string shaderPath = (folder / "skinning.shader").string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before Shader opens it.
        std::ofstream(shaderPath) << kSkinningProgram;
        Assimp::Exporter exporter;
        // The built scene is destroyed as soon as the export returns; the character is read back
        // from the assbin file, as a model on disk would be.
        if (exporter.Export(buildCharacter().get(), "assbin", characterPath) != aiReturn_SUCCESS) {
            return nullptr;
        }
        std::ostringstream quiet;
        // Loader messages go into quiet instead of the benchmark's report, until cout is given
        // back its buffer two steps on.
        std::streambuf* console = std::cout.rdbuf(quiet.rdbuf());
        s->shader = Shader(shaderPath, quiet);
        s->character = std::make_unique<AnimatedModel>(characterPath);
        std::cout.rdbuf(console);
        // Deleted only after the shader and the character have both been read.
        std::filesystem::remove_all(folder);
        glViewport(0, 0, 64, 64);
        // The driver compiles its shader variants on the first draws; keep that out of the timing.
        s->shader.use();
        s->character->refreshBoneLocations(s->shader);
        // Without this warm-up, the driver's first-draw compiles would land in whichever benchmark
        // ran first.
        for (int i = 0; i < 20000; ++i) {
            s->character->draw(s->shader, glm::mat4(1.0f));
        }
        // glFinish waits for the GPU to drain the warm-up draws before any timing starts.
        glFinish();
        return s;
    }();
    return made;
}

// The stage, or null after marking the benchmark skipped.
Stage* readyStage(benchmark::State& state) {
    Stage* s = stage();
    // The null test has to come first, because the bone check dereferences the stage.
    if (s == nullptr || s->character->boneCount != kBones) {
        state.SkipWithError("no GL context or character: run under xvfb-run");
        return nullptr;
    }
    return s;
}

void BM_AnimatedDraw(benchmark::State& state) {
    Stage* s = readyStage(state);
    if (s == nullptr) {
        return;
    }
    s->shader.use();
    // Done once, outside the loop, so the timed loop holds only the draw.
    s->character->refreshBoneLocations(s->shader);
    const glm::mat4 placement(1.0f);
    for (auto _ : state) {
        s->character->draw(s->shader, placement);
    }
    // The timer stops when the loop ends, so this wait for the queued draws is not timed, and
    // their GPU work does not spill into the next benchmark.
    glFinish();
}
BENCHMARK(BM_AnimatedDraw);

// What the frame pays per character and pass: the 100 location look-ups, then the draw.
void BM_RefreshAndDraw(benchmark::State& state) {
    Stage* s = readyStage(state);
    if (s == nullptr) {
        return;
    }
    s->shader.use();
    const glm::mat4 placement(1.0f);
    for (auto _ : state) {
        // The look-ups are repeated every iteration here, which separates their cost from
        // BM_AnimatedDraw's draw alone.
        s->character->refreshBoneLocations(s->shader);
        s->character->draw(s->shader, placement);
    }
    glFinish();
}
BENCHMARK(BM_RefreshAndDraw);

// The pose alone, without GL, at a spread of clock readings.
void BM_EvaluatePose(benchmark::State& state) {
    Stage* s = readyStage(state);
    if (s == nullptr) {
        return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        s->character->evaluatePose(seconds);
        // At 24 ticks a second, 0.013 s is 0.312 ticks, so the readings fall at many different
        // points between keys rather than on them.
        seconds += 0.013;
        // This keeps the compiler from discarding a pose that nothing else reads.
        benchmark::DoNotOptimize(s->character->bones.data());
    }
}
BENCHMARK(BM_EvaluatePose);
} // namespace

BENCHMARK_MAIN();
