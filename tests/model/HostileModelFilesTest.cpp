// Model files as modders break them: characters whose bones repeat a name or name no node, and
// files of a few changed bytes that declare far more data than any model holds.
#include "model/AnimatedModel.h"
#include "model/ImportBudget.h"
#include "model/Model.h"
#include "model/SceneImport.h"
#include "model/TestPrograms.h"
#include "support/GlContext.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <glad/gl.h>
#include <set>
#include <thread>
#include <vector>

namespace {
// The mother's FBX with the model record of the bone "tail" renamed "head" (4 bytes).
const std::string kRepeatedBone = "tests/data/model/repeated-bone.fbx";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The FBX with the element count of its first array property named `property` set to `count`:
// the property name is followed by the array's type byte and then its 32-bit count.
std::string withArrayCount(std::string fbx, const std::string& property, uint32_t count) {
    const size_t at = fbx.find(property);
    EXPECT_NE(std::string::npos, at) << property;
    if (at != std::string::npos) {
        std::memcpy(&fbx[at + property.size() + 1], &count, sizeof count); // little-endian host
    }
    return fbx;
}

bool everyBoneOwnedOnce(const aiScene& scene) {
    std::set<const aiBone*> seen;
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
        for (unsigned int b = 0; b < scene.mMeshes[m]->mNumBones; ++b) {
            if (!seen.insert(scene.mMeshes[m]->mBones[b]).second) {
                return false;
            }
        }
    }
    return true;
}

bool finite(const aiMatrix4x4& m) {
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite((&m.a1)[i])) {
            return false;
        }
    }
    return true;
}

class HostileModelFilesTest : public GlTest {
protected:
    // Loads a character, poses it over two seconds and draws it; the model is destroyed on return.
    void loadPoseAndDraw(const std::string& path, uint32_t expectedBones) {
        CaptureStdout console;
        AnimatedModel model(path);
        EXPECT_EQ("anim-File " + path + " loaded", console.lines().back());
        ASSERT_FALSE(model.meshes.empty()) << console.text();
        EXPECT_EQ(expectedBones, model.boneCount);
        for (double t = 0.0; t < 2.0; t += 0.25) {
            model.evaluatePose(t);
            for (const BoneRecord& bone : model.bones) {
                EXPECT_TRUE(finite(bone.final)) << t;
            }
        }
        const Shader shader = buildProgram(dir, "skin", skinningVertexStage(),
                                           "out vec4 c;\nvoid main() { c = vec4(1.0); }");
        model.refreshBoneLocations(shader);
        model.draw(shader, glm::mat4(1.0f));
        EXPECT_EQ(GL_NO_ERROR, glGetError());
    }
    ScratchDir dir;
};
} // namespace

TEST_F(HostileModelFilesTest, TheImporterHandsARepeatedBoneNameOverAsOneBoneTwice) {
    // The fault the mending is for: without it, this scene's destructor frees a bone twice.
    Assimp::Importer importer;
    const aiScene* raw = importer.ReadFile(kRepeatedBone, 0);
    ASSERT_NE(nullptr, raw);
    EXPECT_FALSE(everyBoneOwnedOnce(*raw));
    EXPECT_EQ(1u, ownBonesOnce(*const_cast<aiScene*>(raw)));
    EXPECT_TRUE(everyBoneOwnedOnce(*raw));
    EXPECT_EQ(3u, raw->mMeshes[0]->mNumBones);
}

TEST_F(HostileModelFilesTest, CharactersWithOddBonesLoadPlayAndFreeCleanly) {
    const std::string rig = readFile("tests/data/model/rig.dae");
    const std::string repeatedJoint =
        dir.write("twice.dae", replaced(rig, "count=\"2\">Root Arm<", "count=\"2\">Root Root<"));
    const std::string jointWithoutNode =
        dir.write("ghost.dae", replaced(rig, "count=\"2\">Root Arm<", "count=\"2\">Root Ghost<"));
    struct Case {
        const char* what;
        std::string path;
        uint32_t bones;
    };
    const Case cases[] = {
        {"FBX bones repeating a name", kRepeatedBone, 3},
        {"DAE joints repeating a name", repeatedJoint, 1},
        {"DAE joint naming no node", jointWithoutNode, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadPoseAndDraw(c.path, c.bones);
    }
    // The static loader reads the same file and frees its scene the same way.
    CaptureStdout console;
    const Model still(kRepeatedBone);
    EXPECT_EQ(1u, still.meshes.size()) << console.text();
}

TEST_F(HostileModelFilesTest, AFileDeclaringHugeArraysIsRefusedAndTheGameGoesOn) {
    const std::string rig = readFile("tests/data/model/rig.dae");
    const std::string mother = readFile("Animation/Oskra/oskra.fbx");
    const std::pair<const char*, std::string> files[] = {
        // Each of these alone makes the importer ask for gigabytes.
        {"DAE float array",
         dir.write("floats.dae", replaced(rig, "count=\"32\"", "count=\"4000000000\""))},
        {"DAE weights", dir.write("weights.dae", replaced(rig, "<vertex_weights count=\"4\"",
                                                          "<vertex_weights count=\"3000000000\""))},
        {"DAE texture offset",
         dir.write("offset.dae", replaced(rig, "source=\"#body-uv\" offset=\"0\"",
                                          "source=\"#body-uv\" offset=\"100000000\""))},
        {"DAE triangle count",
         dir.write("triangles.dae",
                   replaced(rig, "<triangles count=\"2\"", "<triangles count=\"900000000\""))},
        {"FBX vertex array",
         dir.write("vertices.fbx", withArrayCount(mother, "Vertices", 0x0FFFFFFF))},
        {"FBX index array",
         dir.write("indices.fbx", withArrayCount(mother, "PolygonVertexIndex", 0x0FFFFFFF))},
    };
    const std::string refusal = std::string("ERROR::ASSIMP:: ") + ImportTooLarge().what();
    for (const auto& [what, path] : files) {
        SCOPED_TRACE(what);
        {
            CaptureStdout console;
            const AnimatedModel character(path);
            EXPECT_EQ((std::vector<std::string>{refusal, "anim-File " + path + " loaded"}),
                      console.lines());
            EXPECT_TRUE(character.meshes.empty());
            EXPECT_EQ(nullptr, character.scene);
        }
        CaptureStdout console;
        const Model still(path);
        EXPECT_EQ((std::vector<std::string>{refusal, "obj-File " + path + " loaded"}),
                  console.lines());
        EXPECT_TRUE(still.meshes.empty());
    }
    // The unchanged files still load: the bound is far above what a real model takes.
    CaptureStdout quiet;
    EXPECT_FALSE(AnimatedModel("Animation/Oskra/oskra.fbx").meshes.empty());
}

TEST(ImportBudget, RefusesWhatWouldPassTheLimitOnItsOwnThreadOnly) {
    std::vector<char> before(4 << 20); // held from before: freeing it does not go below zero
    {
        ImportBudget budget(1 << 20);
        std::vector<char> small(512 << 10);
        EXPECT_THROW(std::vector<char>(600 << 10), ImportTooLarge);
        EXPECT_TRUE(budget.exceeded());
        // Another thread, like the sound engines during loading, is not counted.
        bool otherThreadGotIt = false;
        std::thread([&] {
            otherThreadGotIt = std::vector<char>(8 << 20).size() == (8u << 20);
        }).join();
        EXPECT_TRUE(otherThreadGotIt);
        small.clear();
        small.shrink_to_fit();
        before = std::vector<char>();
        std::vector<char> again(900 << 10); // the freed half megabyte is free again
        EXPECT_GE(budget.peakBytes(), size_t(900) << 10);
        EXPECT_LT(budget.peakBytes(), size_t(1) << 20);
    }
    std::vector<char> after(64 << 20); // disarmed again
    EXPECT_EQ(size_t(64) << 20, after.size());
}
