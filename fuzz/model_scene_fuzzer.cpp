// The model loaders as the game runs them, through the same guarded import: the bytes describe an
// imported scene (meshes, faces, bones with names, weights and offsets, a node tree, a first
// animation), which is saved in the importer's own binary format and read back as the game reads
// a character and a level model; an input starting with a byte of 0xF0 or more is instead a raw
// model file. Faces past the vertex list reach the static loader's post-processing, which crashes
// on them in the import child: a refused file. Bone mapping, pose evaluation over a loop and
// collision cooking then run on whatever came back: names repeated or naming no node, weights past
// the vertices, NaN and infinite numbers.
#include "FuzzSupport.h"
#include "model/Model.h"
#include "model/SceneFiles.h"
#include "model/animation/AnimatedModel.h"
#include "physics/Physx.h"

#include <cstdint>
#include <cstring>
#include <glad/gl.h>
#include <iostream>
#include <sstream>

namespace {
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    unsigned int below(unsigned int n) { return n == 0 ? 0 : byte() % n; }
    // Mostly small numbers; one byte in sixteen lets a raw float through (NaN, infinities).
    float number() {
        const uint8_t kind = byte();
        if (kind % 16 == 0) {
            float raw = 0.0f;
            const uint32_t bits = uint32_t(byte()) | uint32_t(byte()) << 8 |
                                  uint32_t(byte()) << 16 | uint32_t(byte()) << 24;
            std::memcpy(&raw, &bits, sizeof raw);
            return raw;
        }
        return (static_cast<int>(byte()) - 128) / 16.0f;
    }
    aiVector3D vector() {
        const float x = number(), y = number(), z = number();
        return aiVector3D(x, y, z);
    }
    aiMatrix4x4 matrix() {
        aiMatrix4x4 m;
        switch (below(3)) {
        case 0:
            return m;
        case 1:
            return aiMatrix4x4::Translation(vector(), m);
        default:
            for (int i = 0; i < 16; ++i) {
                (&m.a1)[i] = number();
            }
            return m;
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

const char* const kNames[] = {"root", "hips", "arm", "arm", "ghost", ""};

std::string name(Bytes& in) {
    return kNames[in.below(6)];
}

NodePlan node(Bytes& in, unsigned int meshCount, int depth) {
    NodePlan plan{name(in), in.matrix(), {}, {}};
    for (unsigned int m = in.below(3); m > 0; --m) {
        plan.meshes.push_back(in.below(meshCount + 1)); // one past the list now and then
    }
    for (unsigned int c = depth < 3 ? in.below(3) : 0; c > 0; --c) {
        plan.children.push_back(node(in, meshCount, depth + 1));
    }
    return plan;
}

ScenePlan scene(Bytes& in) {
    ScenePlan plan;
    plan.diffuseMaps = {""};
    for (unsigned int m = 1 + in.below(3); m > 0; --m) {
        MeshPlan mesh;
        for (unsigned int v = in.below(12); v > 0; --v) {
            mesh.positions.push_back(in.vector());
        }
        const auto count = static_cast<unsigned int>(mesh.positions.size());
        for (unsigned int f = in.below(10); f > 0; --f) {
            mesh.faces.push_back({in.below(count + 2), in.below(count + 2), in.below(count + 2)});
        }
        for (unsigned int b = in.below(6); b > 0; --b) {
            BonePlan bone{name(in), in.matrix(), {}};
            for (unsigned int w = in.below(8); w > 0; --w) {
                bone.weights.push_back({in.below(count + 3), in.number()});
            }
            mesh.bones.push_back(bone);
        }
        plan.meshes.push_back(mesh);
    }
    plan.root = node(in, static_cast<unsigned int>(plan.meshes.size()), 0);
    if (in.below(4) != 0) {
        AnimationPlan animation;
        animation.duration = in.number();
        animation.ticksPerSecond = in.number();
        for (unsigned int c = in.below(4); c > 0; --c) {
            ChannelPlan channel{name(in), {}, {}, {}};
            for (unsigned int k = in.below(4); k > 0; --k) {
                channel.positions.emplace_back(in.number(), in.vector());
            }
            for (unsigned int k = in.below(4); k > 0; --k) {
                const float t = in.number();
                channel.rotations.emplace_back(
                    t, aiQuaternion(in.number(), in.number(), in.number(), in.number()));
            }
            for (unsigned int k = in.below(3); k > 0; --k) {
                channel.scalings.emplace_back(in.number(), in.vector());
            }
            animation.channels.push_back(channel);
        }
        plan.animation = animation;
    }
    return plan;
}
// Raw bytes as a model file of one of the formats the game's models come in: the importer's
// readers parse them in the import child, where a crash, an abort or a runaway allocation is a
// refused file and never reaches the fuzzer.
const char* const kExtensions[] = {".dae", ".obj", ".fbx", ".assbin"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    requireGlContext();
    std::string path;
    if (size > 0 && data[0] >= 0xF0) {
        // Raw mode: the rest of the input is the file.
        path = writeInput(data + 1, size - 1, std::string("raw") + kExtensions[data[0] % 4]);
    } else {
        Bytes in(data, size);
        path = scratchFolder() + "/scene.assbin";
        if (!writeSceneFile(scene(in), path)) {
            return 0;
        }
    }
    std::ostringstream quiet;
    std::streambuf* console = std::cout.rdbuf(quiet.rdbuf());
    {
        AnimatedModel character(path);
        for (double seconds : {0.0, 0.4, 1.7, 1e6}) {
            character.evaluatePose(seconds);
        }
        const Model level(path);
        Physx physx;
        if (physx.initialise()) {
            physx.createStaticCollision(std::vector<const Model*>{&level});
            if (!level.meshes.empty()) {
                physx.createMovableBody(level, 2.0f);
            }
            physx.releaseAll();
        }
    }
    std::cout.rdbuf(console);
    while (glGetError() != GL_NO_ERROR) {
    }
    return 0;
}
