// Model files as modders break them: characters whose bones repeat a name or name no node, files
// of a few changed bytes that declare far more data than any model holds, and files on which the
// importer itself crashes or aborts. Every import runs in a child process; these tests show that
// a good file comes back from it whole and that a bad one is refused while the game goes on.
#include "model/Model.h"
#include "model/SceneFiles.h"
#include "model/TestPrograms.h"
#include "model/animation/AnimatedModel.h"
#include "model/import/IsolatedImport.h"
#include "model/import/SceneImport.h"
#include "support/GlContext.h"
#include "support/TestUtil.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <glad/gl.h>
#include <iostream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// The mother's FBX with the model record of the bone "tail" renamed "head" (4 bytes).
const std::string kRepeatedBone = "tests/data/model/repeated-bone.fbx";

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

// The cowboy with the stride of one accessor raised: `line` names the accessor's source.
std::string cowboyWithStride(const std::string& source, const std::string& from,
                             const std::string& to) {
    return replaced(readWholeFile("Animation/Cowboy/model.dae"),
                    "<accessor source=\"#" + source + "\" " + from,
                    "<accessor source=\"#" + source + "\" " + to);
}

// The game-over board re-saved in the importer's own format with one index of its first face
// pointing past the vertex list, a file the importer's format reader takes as it is.
std::string boardWithFacePastVertices(const ScratchDir& dir) {
    Assimp::Importer importer;
    const aiScene* board = importer.ReadFile("Models/GUI/gameOver.obj", 0);
    EXPECT_NE(nullptr, board);
    if (board == nullptr) {
        return "";
    }
    // Far enough past the list that reading it always faults.
    board->mMeshes[0]->mFaces[0].mIndices[2] = 0x7ffffff0u;
    const std::string path = dir.path() + "/face-past-vertices.assbin";
    EXPECT_EQ(AI_SUCCESS, Assimp::Exporter().Export(board, "assbin", path));
    return path;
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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// What the test program maps before any import: its code, libraries and the sanitizer's
// bookkeeping.
constexpr uint64_t kProgramItself = uint64_t(kSanitized ? 1024 : 256) << 20;

// In the sanitizer build the sanitizer's allocator ends a child that asks for too much with its
// own report, so the refusal names the child's exit instead of the memory.
const std::string kRefusal =
    std::string("ERROR::ASSIMP:: ") +
    (kSanitized ? "the importer stopped on this file (exit status 1)" : kImportTooLarge);

long peakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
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
    const std::string rig = readWholeFile("tests/data/model/rig.dae");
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
    const std::string rig = readWholeFile("tests/data/model/rig.dae");
    const std::string mother = readWholeFile("Animation/Oskra/oskra.fbx");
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
    const long residentBefore = peakResidentKilobytes();
    for (const auto& [what, path] : files) {
        SCOPED_TRACE(what);
        {
            CaptureStdout console;
            const AnimatedModel character(path);
            EXPECT_EQ((std::vector<std::string>{kRefusal, "anim-File " + path + " loaded"}),
                      console.lines());
            EXPECT_TRUE(character.meshes.empty());
            EXPECT_EQ(nullptr, character.scene);
        }
        CaptureStdout console;
        const Model still(path);
        EXPECT_EQ((std::vector<std::string>{kRefusal, "obj-File " + path + " loaded"}),
                  console.lines());
        EXPECT_TRUE(still.meshes.empty());
        // The child that tried holds at most the bound on top of the program itself.
        const IsolatedImport tried = importInChild(path, aiProcess_Triangulate);
        EXPECT_FALSE(tried.imported);
        EXPECT_LT(tried.childPeakKilobytes, long((kModelImportLimit + (kProgramItself)) >> 10));
        std::cerr << "[ peak     ] " << what << ": child " << tried.childPeakKilobytes / 1024
                  << " MiB resident\n";
    }
    // The game's own process did not grow with any of them.
    EXPECT_LT(peakResidentKilobytes() - residentBefore, 64 << 10);
    // The unchanged files still load: the bound is far above what a real model takes.
    CaptureStdout quiet;
    EXPECT_FALSE(AnimatedModel("Animation/Oskra/oskra.fbx").meshes.empty());
}

TEST_F(HostileModelFilesTest, AFileTheImporterCrashesOrAbortsOnIsRefusedAndTheGameGoesOn) {
    const std::string mesh = "CowboyMesh-mesh-positions-array";
    const std::string walk = "CowboyArmature_Walk_transform-output-array";
    struct Case {
        const char* what;
        std::string path;
        bool skinned;
        const char* line; // what the refusal says, after "ERROR::ASSIMP:: "
    };
    const Case cases[] = {
        // The reader walks the positions past the end of the array: SIGSEGV.
        {"cowboy positions with a huge stride",
         dir.write("Cowboy/positions.dae", cowboyWithStride(mesh, "count=\"1426\" stride=\"3\"",
                                                            "count=\"1426\" stride=\"3000000\"")),
         true, "the importer crashed on this file (signal 11, Segmentation fault)"},
        // An assertion of the reader fails: SIGABRT.
        {"cowboy animation with a raised stride",
         dir.write("Cowboy/walk.dae", cowboyWithStride(walk, "count=\"17\" stride=\"16\"",
                                                       "count=\"17\" stride=\"17\"")),
         true, "the importer crashed on this file (signal 6, Aborted)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureStdout console;
        const std::string refusal = std::string("ERROR::ASSIMP:: ") + c.line;
        if (c.skinned) {
            const AnimatedModel character(c.path);
            const std::vector<std::string> lines = console.lines();
            ASSERT_EQ(2u, lines.size()) << console.text();
            // The sanitizer reports a bad read itself and ends the child with its exit status.
            if (!kSanitized) {
                EXPECT_EQ(refusal, lines[0]);
            }
            EXPECT_EQ(0u, lines[0].rfind("ERROR::ASSIMP:: the importer", 0)) << lines[0];
            EXPECT_EQ("anim-File " + c.path + " loaded", lines[1]);
            EXPECT_TRUE(character.meshes.empty());
            EXPECT_EQ(nullptr, character.scene);
        } else {
            const Model board(c.path);
            const std::vector<std::string> lines = console.lines();
            ASSERT_EQ(2u, lines.size()) << console.text();
            if (!kSanitized) {
                EXPECT_EQ(refusal, lines[0]);
            }
            EXPECT_EQ(0u, lines[0].rfind("ERROR::ASSIMP:: the importer", 0)) << lines[0];
            EXPECT_EQ("obj-File " + c.path + " loaded", lines[1]);
            EXPECT_TRUE(board.meshes.empty());
        }
    }
    // The loaders go on: the unchanged files load as before.
    CaptureStdout quiet;
    EXPECT_EQ(1u, AnimatedModel("Animation/Cowboy/model.dae").meshes.size());
    EXPECT_EQ(1u, Model("Models/GUI/gameOver.obj").meshes.size());
}

TEST(IsolatedImport, AnImportThatTakesTooLongIsStoppedAndRefused) {
    ImportLimits limits;
    limits.wallSeconds = 0.001;
    const IsolatedImport slow = importInChild("Animation/Cowboy/model.dae", 0x800008, limits);
    EXPECT_FALSE(slow.imported);
    EXPECT_EQ("the import took longer than 0.001 s", slow.error);
    // Each file of a plan has its own clock, also those a child imports after others.
    const std::vector<PlannedImport> plan = {{"Models/GUI/gameOver.obj", 0x80002B},
                                             {"Animation/Cowboy/model.dae", 0x800008},
                                             {"Models/Walls/Wall02.obj", 0x80002B}};
    importAhead(plan, limits);
    for (const PlannedImport& file : plan) {
        EXPECT_EQ("the import took longer than 0.001 s",
                  importInChild(file.path, file.flags, limits).error)
            << file.path;
    }
    // With the game's own limits the same file comes back.
    EXPECT_TRUE(importInChild("Animation/Cowboy/model.dae", 0x800008).imported);
}

// Files named ahead import two at a time while the program builds the one before; whatever
// order they are then asked for in, each answer is the one for its own file, as without a plan.
TEST(IsolatedImport, FilesNamedAheadComeBackAsTheirOwnWhateverTheOrderAskedIn) {
    const char* const board = "Models/GUI/gameOver.obj";
    const char* const fence = "Models/Single Elements/Fence/fence.obj";
    const char* const cowboy = "Animation/Cowboy/model.dae";
    const char* const wall = "Models/Walls/Wall02.obj";
    const std::pair<const char*, unsigned int> files[] = {
        {board, 0x80002B}, {fence, 0x80002B}, {cowboy, 0x800008}, {wall, 0x80002B}};
    std::map<std::string, std::string> alone;
    for (const auto& [path, flags] : files) {
        const IsolatedImport one = importInChild(path, flags);
        ASSERT_TRUE(one.imported) << path << ": " << one.error;
        alone[path] = one.scene;
    }
    const std::vector<PlannedImport> plan = {{board, 0x80002B},
                                             {"Models/none.obj", 0x80002B}, // never there
                                             {fence, 0x80002B},
                                             {cowboy, 0x800008},
                                             {wall, 0x80002B}};
    struct Ask {
        const char* why;
        const char* path;
        unsigned int flags;
    };
    const Ask inOrder[] = {{"in order", board, 0x80002B},
                           {"past a missing file", fence, 0x80002B},
                           {"in order", cowboy, 0x800008},
                           {"in order", wall, 0x80002B}};
    const Ask skipping[] = {{"the third first", cowboy, 0x800008},
                            {"one passed over", board, 0x80002B},
                            {"after the plan was dropped", wall, 0x80002B}};
    const Ask otherFlags[] = {{"other flags than named", fence, 0x800008},
                              {"then as named", fence, 0x80002B}};
    for (const auto& asks : {std::vector<Ask>(std::begin(inOrder), std::end(inOrder)),
                             std::vector<Ask>(std::begin(skipping), std::end(skipping)),
                             std::vector<Ask>(std::begin(otherFlags), std::end(otherFlags))}) {
        importAhead(plan);
        for (const Ask& ask : asks) {
            SCOPED_TRACE(std::string(ask.why) + ": " + ask.path);
            const IsolatedImport got = importInChild(ask.path, ask.flags);
            ASSERT_TRUE(got.imported) << got.error;
            if (ask.flags == (std::string(ask.path) == cowboy ? 0x800008u : 0x80002Bu)) {
                EXPECT_EQ(alone[ask.path].size(), got.scene.size());
            } else {
                EXPECT_NE(alone[ask.path].size(), got.scene.size());
            }
        }
    }
    // A file the importer crashes on, named ahead, is refused as it is when asked for alone,
    // wherever it comes among the files a child imports one after another, and the files before
    // and after it still come back as their own.
    ScratchDir dir;
    const std::string broken =
        dir.write("Cowboy/positions.dae",
                  cowboyWithStride("CowboyMesh-mesh-positions-array", "count=\"1426\" stride=\"3\"",
                                   "count=\"1426\" stride=\"3000000\""));
    const std::vector<PlannedImport> good = {
        {board, 0x80002B}, {fence, 0x80002B}, {cowboy, 0x800008}, {wall, 0x80002B}};
    for (size_t at = 0; at <= good.size(); ++at) {
        SCOPED_TRACE("the crashing file at " + std::to_string(at));
        std::vector<PlannedImport> named = good;
        named.insert(named.begin() + static_cast<std::ptrdiff_t>(at), {broken, 0x800008});
        importAhead(named);
        for (const PlannedImport& file : named) {
            const IsolatedImport got = importInChild(file.path, file.flags);
            if (file.path == broken) {
                EXPECT_FALSE(got.imported);
                EXPECT_EQ(0u, got.error.find("the importer crashed on this file (signal "))
                    << got.error;
            } else {
                EXPECT_EQ(alone[file.path].size(), got.scene.size()) << file.path << got.error;
            }
        }
    }
}

// Answers of later files never hold back the file the program waits for: a helper's answers
// wait in its pipe, in order, each read straight into the one buffer the program keeps of it.
TEST(IsolatedImport, AnswersHeldForLaterFilesNeverHoldBackTheFileTheProgramWaitsFor) {
    ScratchDir dir;
    const IsolatedImport made = importInChild(dir.write("grid.obj", quadGridObj(300)), 0x80002B);
    ASSERT_TRUE(made.imported) << made.error;
    // Answers far larger than any of the level's.
    ASSERT_GT(made.scene.size(), (size_t(64) << 20) / 3);
    // Read back as the importer's own format: large answers at little cost each.
    const std::string big = dir.write("grid.assbin", made.scene);
    const std::vector<PlannedImport> plan(16, {big, 0});
    importAhead(plan);
    // The peak from here on: the program holds one answer at a time, once.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long residentBefore = peakResidentKilobytes();
    size_t first = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        const IsolatedImport got = importInChild(big, 0);
        ASSERT_TRUE(got.imported) << i << ": " << got.error;
        first = i == 0 ? got.scene.size() : first;
        EXPECT_EQ(first, got.scene.size()) << i;
    }
    // The sanitizer's allocator keeps freed buffers in quarantine, resident: only the plain build's
    // peak tells how many answers the program held at once.
    if (!kSanitized) {
        EXPECT_LT(peakResidentKilobytes() - residentBefore, long(2 * made.scene.size() >> 10));
    }
}

TEST_F(HostileModelFilesTest, AFacePastItsVerticesIsDroppedBeforeThePostProcessingReadsIt) {
    // The tangent-space step reads the vertex a face names without a check: what a read past the
    // list does depends on what lies there, crash or not, so the face must be gone before it.
    const std::string path = boardWithFacePastVertices(dir);
    const Model whole("Models/GUI/gameOver.obj");
    ASSERT_EQ(1u, whole.meshes.size());
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        CaptureStdout console;
        const Model board(path);
        EXPECT_EQ(std::string::npos, console.text().find("ERROR::ASSIMP")) << console.text();
        EXPECT_NE(std::string::npos, console.text().find("obj-File " + path + " loaded"));
        ASSERT_EQ(1u, board.meshes.size());
        EXPECT_EQ(whole.meshes[0].indices.size() - 3, board.meshes[0].indices.size());
    }
}

TEST_F(HostileModelFilesTest, FifosDevicesAndFoldersAreRefusedBeforeAnythingIsStarted) {
    const std::string fifo = dir.path() + "/model.obj";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string device = dir.path() + "/zero.obj";
    std::filesystem::create_symlink("/dev/zero", device);
    const std::pair<std::string, std::string> cases[] = {
        {fifo, fifo + " is a FIFO, not a file"},
        {device, device + " is a device, not a file"},
        {dir.path(), dir.path() + " is a directory, not a file"},
    };
    for (const auto& [path, problem] : cases) {
        CaptureStdout console;
        const Model refused(path);
        EXPECT_EQ((std::vector<std::string>{"ERROR::ASSIMP:: " + problem,
                                            "obj-File " + path + " loaded"}),
                  console.lines());
    }
    // A material library that is a FIFO leaves the model without its material, not the game
    // waiting for a writer.
    const std::string board =
        dir.write("board/board.obj", readWholeFile("Models/GUI/gameOver.obj"));
    ASSERT_EQ(0, mkfifo((dir.path() + "/board/gameOver.mtl").c_str(), 0600));
    CaptureStdout console;
    const Model withoutMaterial(board);
    EXPECT_EQ(1u, withoutMaterial.meshes.size()) << console.text();
}

// What the game reads comes back from the child as the importer built it: meshes with their
// vertices, faces, bones and weights, the materials' texture paths, the node tree and the
// animations, for each character and for static models of each kind the level holds.
TEST(IsolatedImport, TheGamesOwnModelsComeBackWhole) {
    struct File {
        const char* path;
        unsigned int flags;
    };
    const File files[] = {
        {"Animation/Cowboy/model.dae", 0x800008},
        {"Animation/Oskra/oskra.fbx", 0x800008},
        {"Animation/Player/bear.fbx", 0x800008},
        {"Models/Walls/Wall02.obj", 0x80002B},
        {"Models/Single Elements/Fence/fence.obj", 0x80002B},
        {"Models/Lights/MultipleLights.obj", 0x80002B},
    };
    for (const File& file : files) {
        SCOPED_TRACE(file.path);
        Assimp::Importer direct;
        const aiScene* a = direct.ReadFile(file.path, file.flags);
        ASSERT_NE(nullptr, a);
        const IsolatedImport isolated = importInChild(file.path, file.flags);
        ASSERT_TRUE(isolated.imported) << isolated.error;
        Assimp::Importer reader;
        const aiScene* b =
            reader.ReadFileFromMemory(isolated.scene.data(), isolated.scene.size(), 0, "assbin");
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(a->mFlags, b->mFlags);
        ASSERT_EQ(a->mNumMeshes, b->mNumMeshes);
        for (unsigned int m = 0; m < a->mNumMeshes; ++m) {
            const aiMesh& x = *a->mMeshes[m];
            const aiMesh& y = *b->mMeshes[m];
            ASSERT_EQ(x.mNumVertices, y.mNumVertices);
            const size_t vectors = sizeof(aiVector3D) * x.mNumVertices;
            EXPECT_EQ(0, std::memcmp(x.mVertices, y.mVertices, vectors));
            EXPECT_EQ(0, std::memcmp(x.mNormals, y.mNormals, vectors));
            EXPECT_EQ(0, std::memcmp(x.mTextureCoords[0], y.mTextureCoords[0], vectors));
            EXPECT_EQ(x.mTangents == nullptr, y.mTangents == nullptr);
            if (x.mTangents != nullptr && y.mTangents != nullptr) {
                EXPECT_EQ(0, std::memcmp(x.mTangents, y.mTangents, vectors));
                EXPECT_EQ(0, std::memcmp(x.mBitangents, y.mBitangents, vectors));
            }
            ASSERT_EQ(x.mNumFaces, y.mNumFaces);
            for (unsigned int f = 0; f < x.mNumFaces; ++f) {
                ASSERT_EQ(x.mFaces[f].mNumIndices, y.mFaces[f].mNumIndices);
                EXPECT_EQ(0, std::memcmp(x.mFaces[f].mIndices, y.mFaces[f].mIndices,
                                         sizeof(unsigned int) * x.mFaces[f].mNumIndices));
            }
            EXPECT_EQ(x.mMaterialIndex, y.mMaterialIndex);
            ASSERT_EQ(x.mNumBones, y.mNumBones);
            for (unsigned int k = 0; k < x.mNumBones; ++k) {
                const aiBone& u = *x.mBones[k];
                const aiBone& v = *y.mBones[k];
                EXPECT_STREQ(u.mName.C_Str(), v.mName.C_Str());
                EXPECT_EQ(u.mOffsetMatrix, v.mOffsetMatrix);
                ASSERT_EQ(u.mNumWeights, v.mNumWeights);
                EXPECT_EQ(
                    0, std::memcmp(u.mWeights, v.mWeights, sizeof(aiVertexWeight) * u.mNumWeights));
            }
        }
        ASSERT_EQ(a->mNumMaterials, b->mNumMaterials);
        for (unsigned int m = 0; m < a->mNumMaterials; ++m) {
            for (const aiTextureType type : {aiTextureType_DIFFUSE, aiTextureType_SPECULAR,
                                             aiTextureType_HEIGHT, aiTextureType_AMBIENT}) {
                const unsigned int count = a->mMaterials[m]->GetTextureCount(type);
                ASSERT_EQ(count, b->mMaterials[m]->GetTextureCount(type));
                for (unsigned int i = 0; i < count; ++i) {
                    aiString u, v;
                    a->mMaterials[m]->GetTexture(type, i, &u);
                    b->mMaterials[m]->GetTexture(type, i, &v);
                    EXPECT_STREQ(u.C_Str(), v.C_Str());
                }
            }
        }
        ASSERT_EQ(a->mNumAnimations, b->mNumAnimations);
        for (unsigned int n = 0; n < a->mNumAnimations; ++n) {
            const aiAnimation& x = *a->mAnimations[n];
            const aiAnimation& y = *b->mAnimations[n];
            EXPECT_EQ(x.mDuration, y.mDuration);
            EXPECT_EQ(x.mTicksPerSecond, y.mTicksPerSecond);
            ASSERT_EQ(x.mNumChannels, y.mNumChannels);
            for (unsigned int c = 0; c < x.mNumChannels; ++c) {
                const aiNodeAnim& u = *x.mChannels[c];
                const aiNodeAnim& v = *y.mChannels[c];
                EXPECT_STREQ(u.mNodeName.C_Str(), v.mNodeName.C_Str());
                ASSERT_EQ(u.mNumPositionKeys, v.mNumPositionKeys);
                ASSERT_EQ(u.mNumRotationKeys, v.mNumRotationKeys);
                ASSERT_EQ(u.mNumScalingKeys, v.mNumScalingKeys);
                for (unsigned int k = 0; k < u.mNumPositionKeys; ++k) {
                    EXPECT_EQ(u.mPositionKeys[k].mTime, v.mPositionKeys[k].mTime);
                    EXPECT_EQ(u.mPositionKeys[k].mValue, v.mPositionKeys[k].mValue);
                }
                for (unsigned int k = 0; k < u.mNumRotationKeys; ++k) {
                    EXPECT_EQ(u.mRotationKeys[k].mTime, v.mRotationKeys[k].mTime);
                    EXPECT_EQ(u.mRotationKeys[k].mValue, v.mRotationKeys[k].mValue);
                }
                for (unsigned int k = 0; k < u.mNumScalingKeys; ++k) {
                    EXPECT_EQ(u.mScalingKeys[k].mValue, v.mScalingKeys[k].mValue);
                }
            }
        }
        std::vector<std::pair<const aiNode*, const aiNode*>> nodes = {{a->mRootNode, b->mRootNode}};
        while (!nodes.empty()) {
            const auto [x, y] = nodes.back();
            nodes.pop_back();
            EXPECT_STREQ(x->mName.C_Str(), y->mName.C_Str());
            EXPECT_EQ(x->mTransformation, y->mTransformation);
            ASSERT_EQ(x->mNumMeshes, y->mNumMeshes);
            for (unsigned int i = 0; i < x->mNumMeshes; ++i) {
                EXPECT_EQ(x->mMeshes[i], y->mMeshes[i]);
            }
            ASSERT_EQ(x->mNumChildren, y->mNumChildren);
            for (unsigned int i = 0; i < x->mNumChildren; ++i) {
                nodes.emplace_back(x->mChildren[i], y->mChildren[i]);
            }
        }
    }
}
