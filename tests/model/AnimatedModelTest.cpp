// Skinned characters imported from real files, posed and drawn in a real GL context.
#include "model/animation/AnimatedModel.h"
#include "model/SceneFiles.h"
#include "model/TestPrograms.h"
#include "support/GlContext.h"

#include <GLFW/glfw3.h>
#include <fstream>
#include <glad/gl.h>
#include <glm/gtc/type_ptr.hpp>

namespace {
// The rig these tests rest on, as the first test checks: two meshes sharing bones Root and Arm, a
// texture fur.png that fails to load, and 1000 ticks a second.
const std::string kRig = "tests/data/model/rig.dae";

// Translation writes the matrix into m and returns it, so the value returned is a pure translation
// by (x, y, z).
aiMatrix4x4 translation(float x, float y, float z) {
    aiMatrix4x4 m;
    return aiMatrix4x4::Translation(aiVector3D(x, y, z), m);
}

// Where a vertex of the rig's Body lands under one bone's current matrix.
aiVector3D skinned(const AnimatedModel& model, const std::string& bone, const aiVector3D& v) {
    // Both lookups use at(), so a bone name the model lacks throws instead of reading another
    // bone's matrix; the product applies the full affine matrix, translation included.
    return model.bones.at(model.boneIndexByName.at(bone)).final * v;
}

// A tolerance of 1e-4 per component absorbs the rounding of the sqrt(0.5) rotations the pose tests
// expect.
void expectNear(const aiVector3D& expected, const aiVector3D& actual) {
    EXPECT_NEAR(expected.x, actual.x, 1e-4f);
    EXPECT_NEAR(expected.y, actual.y, 1e-4f);
    EXPECT_NEAR(expected.z, actual.z, 1e-4f);
}

// Element-wise comparison within 1e-5, tight enough to tell a posed bone from the identity.
bool sameMatrix(const aiMatrix4x4& a, const aiMatrix4x4& b) {
    return a.Equal(b, 1e-5f);
}

// The uploaded value of one "bones[i]" element as the importer's row-major matrix.
aiMatrix4x4 uploadedBone(const Shader& shader, int i) {
    // GL hands matrices back column-major while aiMatrix4x4 is row-major, so element (row, col)
    // sits at columns[col * 4 + row]; a translation's x, a4, comes from columns[12].
    float columns[16] = {};
    const std::string name = "bones[" + std::to_string(i) + "]";
    glGetUniformfv(shader.programId, glGetUniformLocation(shader.programId, name.c_str()), columns);
    aiMatrix4x4 m;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            m[row][col] = columns[col * 4 + row];
        }
    }
    return m;
}

// Every vertex of the mesh wholly on bone "Mover", whose x slides from 0 at tick 0 to `reach` at
// tick duration / 2 (the animation runs on to `duration`).
ScenePlan slidingScene(MeshPlan mesh, double duration, double ticksPerSecond, float reach) {
    // One bone with the identity offset and a weight of 1 on every vertex, so each vertex moves
    // exactly as the Mover node does.
    mesh.bones = {{"Mover", aiMatrix4x4(), {}}};
    for (unsigned int v = 0; v < mesh.positions.size(); ++v) {
        mesh.bones[0].weights.push_back({v, 1.0f});
    }
    ScenePlan plan;
    plan.meshes = {mesh};
    // Mover must exist as a node under root for its channel to drive a transformation; root holds
    // mesh 0.
    plan.root = NodePlan{"root", aiMatrix4x4(), {0}, {NodePlan{"Mover", aiMatrix4x4(), {}, {}}}};
    AnimationPlan slide;
    slide.duration = duration;
    slide.ticksPerSecond = ticksPerSecond;
    // Position keys only, with the rotation and scaling lists empty; with duration 20 and reach 1
    // the second key puts x at 1 on tick 10.
    slide.channels = {
        {"Mover",
         {aiVectorKey(0, aiVector3D(0, 0, 0)), aiVectorKey(duration / 2, aiVector3D(reach, 0, 0))},
         {},
         {}}};
    plan.animation = slide;
    return plan;
}

class AnimatedModelTest : public GlTest {
protected:
    // EXPECT rather than ASSERT: a failed write still returns the path, and the load that follows
    // then fails where it can be seen.
    std::string writeScene(const ScenePlan& plan, const std::string& name) {
        const std::string path = dir.path() + "/" + name;
        EXPECT_TRUE(writeSceneFile(plan, path));
        return path;
    }
    // The fragment stage writes white, so any pixel the mesh covers reads 255 in every channel.
    Shader skinningProgram(const std::string& name,
                           const std::string& vertex = skinningVertexStage()) {
        return buildProgram(dir, name, vertex, "out vec4 c;\nvoid main() { c = vec4(1.0); }");
    }
    ScratchDir dir;
};
} // namespace

TEST_F(AnimatedModelTest, TheRigListsEachMeshsBonesAndSharesOneBoneTable) {
    CaptureStdout console;
    const AnimatedModel rig(kRig);
    // The image failure comes before the bones of its mesh; Root is listed once per mesh.
    EXPECT_EQ((std::vector<std::string>{"The following nodes have been found: ",
                                        "Texture failed to load for path: fur.png", "        Root",
                                        "        Arm", "        Root",
                                        "anim-File tests/data/model/rig.dae loaded"}),
              console.lines());
    // Two meshes but only two bones: Root, named by both, takes one entry in the shared table.
    ASSERT_EQ(2u, rig.meshes.size());
    EXPECT_EQ(2u, rig.boneCount);
    EXPECT_EQ(0u, rig.boneIndexByName.at("Root"));
    EXPECT_EQ(1u, rig.boneIndexByName.at("Arm"));
    // The Arm offset moves the arm's pivot (0, 1, 0) to the origin before its node's turn is
    // applied.
    EXPECT_TRUE(sameMatrix(translation(0, -1, 0), rig.bones[1].offset));
    EXPECT_FLOAT_EQ(1000.0f, rig.ticksPerSecond);
    EXPECT_EQ("tests/data/model", rig.baseDirectory);

    // One cache entry although two meshes name the image: both meshes get the same texture id,
    // even for a file that failed to load.
    ASSERT_EQ(1u, rig.textureCache.size());
    EXPECT_EQ(rig.meshes[0].textures.at(0).id, rig.meshes[1].textures.at(0).id);

    // Body vertex 5, (-1, 2, 0), hangs a quarter on Root and three quarters on Arm.
    const RiggedMesh& body = rig.meshes[0];
    // Influences run parallel to vertices, one per vertex.
    ASSERT_EQ(body.vertices.size(), body.influences.size());
    const BoneInfluence& shared = body.influences.at(5);
    EXPECT_EQ(glm::vec3(-1, 2, 0), body.vertices[5].position);
    EXPECT_EQ(0, shared.boneIds[0]);
    EXPECT_FLOAT_EQ(0.25f, shared.weights[0]);
    EXPECT_EQ(1, shared.boneIds[1]);
    EXPECT_FLOAT_EQ(0.75f, shared.weights[1]);
    // Unused slots keep weight 0, so they add nothing in the skinning sum.
    EXPECT_EQ(0.0f, shared.weights[2]);
}

TEST_F(AnimatedModelTest, TheArmTurnsWithTheClockAndTheAnimationLoops) {
    CaptureStdout quiet;
    AnimatedModel rig(kRig);
    const aiVector3D hand(1, 2, 0); // a Body corner held by Arm alone
    // sqrt(0.5) is both the sine and the cosine of 45 degrees: at second 1, halfway to the quarter
    // turn, the hand's offset (1, 1) from the pivot turns to (0, 2 * half).
    const float half = std::sqrt(0.5f);
    struct Moment {
        double seconds;
        aiVector3D expected;
    };
    // The arm pivots about (0, 1, 0): a quarter turn by second 2, held to second 4, then again.
    const Moment moments[] = {
        {0.0, hand},
        {1.0, aiVector3D(0, 1, 0) + aiVector3D(half - half, half + half, 0)},
        {2.0, aiVector3D(-1, 2, 0)},
        {3.0, aiVector3D(-1, 2, 0)},
        {4.0, hand},
        {6.0, aiVector3D(-1, 2, 0)},
        {401.0, aiVector3D(0, 1, 0) + aiVector3D(half - half, half + half, 0)},
    };
    // With a 4-second loop, second 6 matches second 2, and second 401 wraps to second 1 (401000
    // ticks leave 1000).
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.seconds);
        rig.evaluatePose(m.seconds);
        expectNear(m.expected, skinned(rig, "Arm", hand));
        // Root has no channel: its file transformation (the identity) stands.
        EXPECT_TRUE(sameMatrix(aiMatrix4x4(), rig.bones[0].final));
    }
    // 4.5 s is 4500 ticks, and a loop of 4000 ticks leaves 500.
    EXPECT_FLOAT_EQ(0.0f, rig.animationTime(0.0));
    EXPECT_FLOAT_EQ(500.0f, rig.animationTime(4.5));
}

// A pose asked for is computed only when settled (as a held-pose draw does), and then is the pose
// of its clock reading; a pose computed since it was asked for stands.
TEST_F(AnimatedModelTest, APoseAskedForIsComputedWhenSettled) {
    CaptureStdout quiet;
    AnimatedModel rig(kRig);
    const aiVector3D hand(1, 2, 0);
    // poseAt only records a clock reading; the bones still hold the pose of 0 s until settlePose
    // computes the one for 2 s.
    rig.evaluatePose(0.0);
    rig.poseAt(2.0);
    expectNear(hand, skinned(rig, "Arm", hand));
    rig.settlePose();
    expectNear(aiVector3D(-1, 2, 0), skinned(rig, "Arm", hand));
    // The request for 1 s is superseded by the pose evaluated at 4 s, which equals that of 0 s;
    // had it been applied, the hand would be at (0, 1 + 2 * half, 0).
    rig.poseAt(1.0);
    rig.evaluatePose(4.0);
    rig.settlePose();
    expectNear(hand, skinned(rig, "Arm", hand));
}

TEST_F(AnimatedModelTest, InfluencesKeepFourSlotsAndSurviveMalformedWeights) {
    ScenePlan plan;
    MeshPlan first = triangleMesh();
    first.faces.push_back({0, 1, 7}); // names a vertex the mesh does not have
    // Vertex 0 is named by five bones; E's weight finds the four slots full and is dropped, while
    // B's weight on vertex 99 lies outside the mesh.
    first.bones = {{"A", translation(1, 0, 0), {{0, 0.1f}}},
                   {"B", aiMatrix4x4(), {{0, 0.2f}, {99, 0.5f}}},
                   {"C", aiMatrix4x4(), {{0, 0.3f}}},
                   {"D", aiMatrix4x4(), {{0, 0.4f}}},
                   {"E", aiMatrix4x4(), {{0, 0.5f}, {1, 1.0f}}}};
    MeshPlan second = triangleMesh();
    second.faces.push_back({0, 1}); // a line, not a triangle
    // A's zero weight leaves its slot free for F, which then takes it.
    second.bones = {{"A", translation(2, 0, 0), {{0, 0.0f}}}, {"F", aiMatrix4x4(), {{0, 0.5f}}}};
    plan.meshes = {first, second};
    plan.root = NodePlan{"root", aiMatrix4x4(), {0, 1}, {}};
    const std::string path = writeScene(plan, "weights.assbin");

    CaptureStdout console;
    const AnimatedModel model(path);
    ASSERT_EQ(2u, model.meshes.size());
    // A through F: A, named by both meshes, counts once, which puts F at index 5.
    EXPECT_EQ(6u, model.boneCount);
    const BoneInfluence& crowded = model.meshes[0].influences[0];
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3}),
              std::vector<int32_t>(crowded.boneIds, crowded.boneIds + 4));
    EXPECT_EQ((std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}),
              std::vector<float>(crowded.weights, crowded.weights + 4));
    EXPECT_EQ(4, model.meshes[0].influences[1].boneIds[0]); // E still reaches its other vertex
    const BoneInfluence& overwritten = model.meshes[1].influences[0];
    EXPECT_EQ(5, overwritten.boneIds[0]);
    EXPECT_FLOAT_EQ(0.5f, overwritten.weights[0]);
    // A keeps the offset of the first mesh that named it.
    EXPECT_TRUE(sameMatrix(translation(1, 0, 0), model.bones[0].offset));
    // The face naming vertex 7 and the two-index line are both dropped, leaving one triangle per
    // mesh.
    for (const RiggedMesh& mesh : model.meshes) {
        EXPECT_EQ(3u, mesh.indices.size());
    }
    const std::vector<std::string> lines = console.lines();
    // A is printed once for each mesh that names it.
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), "        A"));
}

TEST_F(AnimatedModelTest, TheTicksPerSecondOfAZeroRateFileAre25) {
    // A rate of 0 in the file falls back to 25, so 0.5 s is 12.5 ticks, halfway to the key at tick
    // 25 of the 50-tick animation.
    const ScenePlan plan = slidingScene(triangleMesh(), 50.0, 0.0, 5.0f);
    CaptureStdout quiet;
    AnimatedModel model(writeScene(plan, "rate.assbin"));
    EXPECT_FLOAT_EQ(25.0f, model.ticksPerSecond);
    model.evaluatePose(0.5); // 12.5 ticks: halfway to the key at 25
    // a4 is the x translation of the row-major matrix: halfway to the reach of 5.
    EXPECT_NEAR(2.5f, model.bones[0].final.a4, 1e-5f);
}

TEST_F(AnimatedModelTest, BonesWithoutANodeKeepTheIdentityAndAStillFileKeepsItsRestPose) {
    ScenePlan plan;
    plan.meshes = {triangleMesh()};
    plan.meshes[0].bones = {{"Elbow", translation(0, -1, 0), {{0, 1.0f}}},
                            {"Ghost", translation(5, 5, 5), {{1, 1.0f}}}};
    plan.root = NodePlan{
        "root", translation(0, 0, 3), {0}, {NodePlan{"Elbow", translation(0, 2, 0), {}, {}}}};
    CaptureStdout quiet;
    AnimatedModel model(writeScene(plan, "still.assbin"));
    ASSERT_EQ(2u, model.boneCount);
    model.evaluatePose(12.5);
    EXPECT_FLOAT_EQ(0.0f, model.animationTime(12.5));
    // globalInverse undoes the root's lift; the elbow's node lifts by 2 against its offset's -1.
    EXPECT_TRUE(sameMatrix(translation(0, 1, 0), model.bones[0].final));
    // Ghost names no node, so nothing moves it and its matrix stays the identity.
    EXPECT_TRUE(sameMatrix(aiMatrix4x4(), model.bones[1].final));
}

TEST_F(AnimatedModelTest, DrawUploadsEveryBoneThroughEachProgramsOwnLocations) {
    CaptureStdout quiet;
    AnimatedModel rig(kRig);
    const Shader first = skinningProgram("first");
    // Other matrices ahead of the array put its locations elsewhere in the second program.
    const Shader second = skinningProgram("second", R"(layout(location = 3) in ivec4 boneIds;
uniform mat4 lead[7];
uniform mat4 model;
uniform mat4 bones[100];
void main() {
    gl_Position = lead[boneIds[1]] * model * bones[boneIds[0]] * vec4(1.0);
})");
    // A rig with two bones writes only bones[0] and bones[1], so the value in bones[2] shows
    // whether draw writes past boneCount; GL_TRUE lets the row-major matrix go up as it is.
    const aiMatrix4x4 sentinel = translation(7, 7, 7);
    for (const Shader* shader : {&first, &second}) {
        shader->use();
        glUniformMatrix4fv(glGetUniformLocation(shader->programId, "bones[2]"), 1, GL_TRUE,
                           &sentinel.a1);
    }
    ASSERT_NE(glGetUniformLocation(first.programId, "bones[1]"),
              glGetUniformLocation(second.programId, "bones[1]"));

    glfwSetTime(2.0); // a quarter turn: the arm's matrix is not the identity
    const glm::mat4 placement = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
    for (const Shader* shader : {&first, &second}) {
        shader->use();
        // Each program has its own locations, so they are looked up again before each draw with
        // that program.
        rig.refreshBoneLocations(*shader);
        rig.draw(*shader, placement);
        EXPECT_TRUE(sameMatrix(rig.bones[0].final, uploadedBone(*shader, 0)));
        EXPECT_TRUE(sameMatrix(rig.bones[1].final, uploadedBone(*shader, 1)));
        EXPECT_FALSE(sameMatrix(aiMatrix4x4(), uploadedBone(*shader, 1)));
        EXPECT_TRUE(sameMatrix(sentinel, uploadedBone(*shader, 2))) << "only boneCount are written";
        // Starting from zeros means a read that writes nothing cannot pass for the placement.
        glm::mat4 model(0.0f);
        glGetUniformfv(shader->programId, glGetUniformLocation(shader->programId, "model"),
                       glm::value_ptr(model));
        EXPECT_EQ(placement, model);
    }
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(AnimatedModelTest, TheSkinnedMeshMovesOnScreenWithItsBone) {
    // A quad over the left half of the view, sliding one unit right over ten ticks at one tick a
    // second.
    MeshPlan quad;
    // The quad spans x from -1 to 0 in clip space, the left four of eight columns; at 5 s it has
    // moved half a unit to cover columns 2 to 5.
    quad.positions = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0}};
    quad.faces = {{0, 1, 2}, {0, 2, 3}};
    const ScenePlan plan = slidingScene(quad, 20.0, 1.0, 1.0f);
    CaptureStdout quiet;
    AnimatedModel model(writeScene(plan, "slide.assbin"));
    const Shader shader = skinningProgram("slide");

    GLuint target = 0;
    GLuint colour = 0;
    glGenFramebuffers(1, &target);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 8, 8);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glViewport(0, 0, 8, 8);
    auto litColumns = [&](double seconds) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glfwSetTime(seconds);
        shader.use();
        model.refreshBoneLocations(shader);
        model.draw(shader, glm::mat4(1.0f));
        unsigned char row[8 * 4] = {};
        // Row 4 crosses the middle of the target; the red channel above 128 marks a lit pixel.
        glReadPixels(0, 4, 8, 1, GL_RGBA, GL_UNSIGNED_BYTE, row);
        std::string lit;
        for (int x = 0; x < 8; ++x) {
            lit += row[x * 4] > 128 ? '#' : '.';
        }
        return lit;
    };
    EXPECT_EQ("####....", litColumns(0.0));
    EXPECT_EQ("..####..", litColumns(5.0));
    EXPECT_EQ("....####", litColumns(10.0));
    // The default framebuffer is bound again and the test's objects freed, so later tests draw as
    // usual.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &target);
    glDeleteRenderbuffers(1, &colour);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(AnimatedModelTest, FilesThatCannotBeDrawnGiveAnEmptyModel) {
    std::ifstream rigFile(kRig);
    // Reading the whole file lets a truncated copy be cut at half its bytes.
    const std::string whole((std::istreambuf_iterator<char>(rigFile)),
                            std::istreambuf_iterator<char>());
    ScenePlan crowd;
    crowd.meshes = {triangleMesh()};
    // 101 bones, one more than the skinned shader's array holds, each on vertex 0.
    for (int b = 0; b < 101; ++b) {
        crowd.meshes[0].bones.push_back({"bone" + std::to_string(b), aiMatrix4x4(), {{0, 0.01f}}});
    }
    crowd.root = NodePlan{"root", aiMatrix4x4(), {0}, {}};
    struct Case {
        const char* what;
        std::string path;
        std::string firstLine;
    };
    const std::string crowdPath = writeScene(crowd, "crowd.assbin");
    const Case cases[] = {
        {"missing", dir.path() + "/nobody.dae", "ERROR::ASSIMP:: "},
        {"truncated", dir.write("half.dae", whole.substr(0, whole.size() / 2)), "ERROR::ASSIMP:: "},
        {"more bones than the shaders hold", crowdPath,
         "ERROR::ANIMATION:: " + crowdPath +
             " has 101 bones, more than the 100 a skinned shader holds"},
    };
    const Shader shader = skinningProgram("empty");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureStdout console;
        AnimatedModel model(c.path);
        const std::vector<std::string> lines = console.lines();
        // Each failure prints exactly its error line and then the usual loaded line.
        ASSERT_EQ(2u, lines.size());
        // rfind at position 0 returns 0 only when the line begins with the expected text.
        EXPECT_EQ(0u, lines[0].rfind(c.firstLine, 0)) << lines[0];
        EXPECT_EQ("anim-File " + c.path + " loaded", lines[1]);
        EXPECT_TRUE(model.meshes.empty());
        EXPECT_EQ(0u, model.boneCount);
        EXPECT_EQ(nullptr, model.scene);
        // Drawing an empty model must still leave no GL error, checked after the loop.
        shader.use();
        model.refreshBoneLocations(shader);
        model.draw(shader, glm::mat4(1.0f));
    }
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(AnimatedModelTest, ACopyStillPosesAfterItsSourceIsGone) {
    CaptureStdout quiet;
    auto source = std::make_unique<AnimatedModel>(kRig);
    // The copy is posed only after the source is destroyed, so posing must rely on nothing the
    // source held.
    AnimatedModel copy = *source;
    source.reset();
    copy.evaluatePose(2.0);
    expectNear(aiVector3D(-1, 2, 0), skinned(copy, "Arm", aiVector3D(1, 2, 0)));
}
