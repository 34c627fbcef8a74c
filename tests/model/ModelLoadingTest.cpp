// Static models imported from real files into a real GL context.
#include "model/Model.h"
#include "model/SceneFiles.h"
#include "model/TestPrograms.h"
#include "support/GlContext.h"
#include "support/SolidPng.h"

#include <filesystem>
#include <fstream>
#include <glad/gl.h>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>
#include <sys/stat.h>

namespace {
// Relative to the working directory, so these tests must run from a directory where tests/data is
// reachable.
const std::string kCrate = "tests/data/model/crate.obj";

// Starts at -1, so a query that writes nothing stays visible. It binds the texture only for the
// query of mip level 0, then leaves texture unit binding 0 rather than whatever was bound before.
// A width of 0 means the texture object exists but holds no image.
GLint levelParameter(uint32_t texture, GLenum what) {
    GLint value = -1;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

// Keeps the mesh's own texture order, so a test checks the order of the slots as well as which
// ones are present.
std::vector<std::string> typesOf(const Mesh& mesh) {
    std::vector<std::string> types;
    for (const Texture& t : mesh.textures) {
        types.push_back(t.type);
    }
    return types;
}

// A triangle at x = 10 * tag, so a mesh can be told by where it sits.
MeshPlan taggedMesh(int tag, int faces) {
    MeshPlan mesh;
    for (int f = 0; f < faces; ++f) {
        // Every face gets the same x but its own z (0, 1, 2, ...), so taggedMesh(3, 4) spans x
        // 30..31, y 0..1, z 0..3.
        const auto x = static_cast<float>(10 * tag);
        // Each face indexes three fresh vertices appended after the previous ones, so no two faces
        // share a vertex.
        const auto base = static_cast<unsigned int>(mesh.positions.size());
        mesh.positions.insert(mesh.positions.end(),
                              {{x, 0, float(f)}, {x + 1, 0, float(f)}, {x, 1, float(f)}});
        mesh.faces.push_back({base, base + 1, base + 2});
    }
    return mesh;
}

int tagOf(const Mesh& mesh) {
    // Truncates the first vertex's x divided by 10, so x = 30.0 gives tag 3. It throws on a mesh
    // with no vertices.
    return static_cast<int>(mesh.vertices.at(0).position.x / 10.0f);
}

class ModelLoadingTest : public GlTest {
protected:
    // gtest builds the fixture anew for each test, so every test writes into its own scratch
    // directory.
    ScratchDir dir;
};
} // namespace

TEST_F(ModelLoadingTest, ACrateLoadsItsMeshesAndEachImageOnce) {
    CaptureStdout console;
    // The captured lines show the loader's habits. It prints each image's full path before loading
    // it, prints the short name on failure, and prints the "loaded" line last. Each image appears
    // only once, although wood is used by two meshes and missing.png is named twice.
    const Model crate(kCrate);
    EXPECT_EQ((std::vector<std::string>{
                  "tests/data/model/wood.png",
                  "tests/data/model/mask.png",
                  "tests/data/model/dust.png",
                  "tests/data/model/bump.png",
                  "tests/data/model/rough.png",
                  "tests/data/model/missing.png",
                  "Texture failed to load at path: missing.png",
                  "obj-File tests/data/model/crate.obj loaded",
              }),
              console.lines());

    ASSERT_EQ(3u, crate.meshes.size());
    EXPECT_EQ("tests/data/model", crate.baseDirectory);
    // Six cache entries for six printed paths: the image that failed is cached like the rest.
    EXPECT_EQ(6u, crate.textureCache.size());
    const Mesh& wood = crate.meshes[0];
    const Mesh& bark = crate.meshes[1];
    const Mesh& ghost = crate.meshes[2];
    EXPECT_EQ((std::vector<std::string>{"texture_diffuse", "texture_specular"}), typesOf(wood));
    // Normal maps come from the material's bump slot and height maps from its ambient slot.
    EXPECT_EQ((std::vector<std::string>{"texture_diffuse", "texture_specular", "texture_normal",
                                        "texture_height"}),
              typesOf(bark));
    // The same texture id in two meshes shows that the second use came from the cache and did not
    // upload again.
    EXPECT_EQ(wood.textures[0].id, bark.textures[0].id);
    // The failed image stays cached: named again as a specular map it is the same diffuse record.
    ASSERT_EQ(2u, ghost.textures.size());
    EXPECT_EQ(ghost.textures[0].id, ghost.textures[1].id);
    EXPECT_EQ("texture_diffuse", ghost.textures[1].type);
    // The failed image still has a generated texture object (nonzero id), but level 0 has width 0,
    // so no image was uploaded.
    EXPECT_NE(0u, ghost.textures[0].id);
    EXPECT_EQ(0, levelParameter(ghost.textures[0].id, GL_TEXTURE_WIDTH));

    // The bounds take in the vertices of all three meshes, not just one of them.
    EXPECT_EQ(glm::vec3(-1, -5, 0), crate.boundsMin);
    EXPECT_EQ(glm::vec3(3, 1, 2), crate.boundsMax);
    EXPECT_EQ(3u, crate.faceCount);
    // Loading must leave no pending GL error behind.
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(ModelLoadingTest, ImagesKeepTheirOwnChannelCount) {
    CaptureStdout quiet;
    const Model crate(kCrate);
    // The internal format follows each file's channel count (one, two, three or four) rather than
    // being forced to a single format.
    const std::pair<const char*, GLint> expected[] = {{"wood.png", GL_RGB},
                                                      {"mask.png", GL_RED},
                                                      {"dust.png", GL_RG},
                                                      {"bump.png", GL_RGBA},
                                                      {"rough.png", GL_RGBA}};
    for (const auto& [path, format] : expected) {
        SCOPED_TRACE(path);
        // The cache is searched by the short name the material gives, not by the full printed
        // path.
        const auto found = std::find_if(crate.textureCache.begin(), crate.textureCache.end(),
                                        [&](const Texture& t) { return t.path == path; });
        // ASSERT ends this iteration before the end iterator could be dereferenced.
        ASSERT_NE(crate.textureCache.end(), found);
        EXPECT_EQ(format, levelParameter(found->id, GL_TEXTURE_INTERNAL_FORMAT));
    }
}

TEST_F(ModelLoadingTest, ImageRowsThatAreNotAMultipleOfFourBytesArriveUnskewed) {
    CaptureStdout quiet;
    const Model crate(kCrate);
    const uint32_t wood = crate.meshes.at(0).textures.at(0).id;
    // 27 bytes is nine RGB pixels. With the 9-byte rows the test name implies, a default 4-byte
    // alignment would pad each row to 12 bytes.
    std::vector<unsigned char> pixels(27, 0);
    // Pack alignment 1 makes the readback write rows with no padding. It is set back to the GL
    // default of 4 afterwards so later tests see the usual state.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, wood);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (int i = 0; i < 27; ++i) {
        // The file holds a ramp, 0, 9, 18, ... 234. Any row padding during upload would shift
        // every byte after the first row.
        EXPECT_EQ(i * 9, pixels[i]) << "byte " << i;
    }
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Unpack alignment must be 4 after loading, so any change the loader makes for an upload has
    // to be undone.
    EXPECT_EQ(4, alignment);
}

TEST_F(ModelLoadingTest, MeshesFollowTheNodeWalkAndTheLastOneGivesTheFaceCount) {
    // Scene order 0 1 2 3; the walk meets 3 (root), 0 (A), 2 (A's child), then 1 (B).
    ScenePlan plan;
    plan.meshes = {taggedMesh(0, 1), taggedMesh(1, 2), taggedMesh(2, 3), taggedMesh(3, 4)};
    plan.root.name = "root";
    // The root holds a mesh of its own, which the walk takes before it visits any child.
    plan.root.meshes = {3};
    plan.root.children = {
        NodePlan{"A", aiMatrix4x4(), {0}, {NodePlan{"A1", aiMatrix4x4(), {2}, {}}}},
        NodePlan{"B", aiMatrix4x4(), {1}, {}}};
    const std::string path = dir.path() + "/walk.assbin";
    // ASSERT stops the test so a failed export never leads to loading a file that was not written.
    ASSERT_TRUE(writeSceneFile(plan, path));
    CaptureStdout quiet;
    const Model model(path);
    ASSERT_EQ(4u, model.meshes.size());
    EXPECT_EQ((std::vector<int>{3, 0, 2, 1}),
              (std::vector<int>{tagOf(model.meshes[0]), tagOf(model.meshes[1]),
                                tagOf(model.meshes[2]), tagOf(model.meshes[3])}));
    // 2 is the face count of tag 1, the last mesh the walk meets. The total over all four meshes
    // would be 1 + 2 + 3 + 4 = 10.
    EXPECT_EQ(2u, model.faceCount);
    EXPECT_EQ(glm::vec3(0, 0, 0), model.boundsMin);
    // x 31 comes from tag 3's far corner, and z 3 from its fourth face. The minimum, 0, comes from
    // tag 0.
    EXPECT_EQ(glm::vec3(31, 1, 3), model.boundsMax);
}

TEST_F(ModelLoadingTest, PointsAndLinesAreLeftOutOfTheTriangles) {
    ScenePlan plan;
    MeshPlan mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // The four faces are a triangle, a line, a point and a second triangle.
    mesh.faces = {{0, 1, 2}, {2, 3}, {3}, {1, 3, 2}};
    plan.meshes = {mesh};
    plan.root = NodePlan{"root", aiMatrix4x4(), {0}, {}};
    const std::string path = dir.path() + "/mixed.assbin";
    ASSERT_TRUE(writeSceneFile(plan, path));
    CaptureStdout quiet;
    const Model model(path);
    ASSERT_EQ(1u, model.meshes.size());
    const Mesh& loaded = model.meshes[0];
    // Six indices are the two triangles only. The line and the point add nothing, and the face
    // count counts only triangles.
    ASSERT_EQ(6u, loaded.indices.size());
    EXPECT_EQ(2u, model.faceCount);
    for (uint32_t index : loaded.indices) {
        // Dropping faces must not leave indices that point past the vertex list.
        EXPECT_LT(index, loaded.vertices.size());
    }
}

TEST_F(ModelLoadingTest, AMeshWithoutTextureCoordinatesGetsZeroUVsAndAUsableTangentSpace) {
    ScenePlan plan;
    MeshPlan mesh = triangleMesh();
    // With no uvs, buildMesh writes no texture-coordinate channel at all.
    mesh.uvs.clear();
    plan.meshes = {mesh};
    plan.root = NodePlan{"root", aiMatrix4x4(), {0}, {}};
    const std::string path = dir.path() + "/bare.assbin";
    ASSERT_TRUE(writeSceneFile(plan, path));
    CaptureStdout quiet;
    const Model model(path);
    ASSERT_EQ(1u, model.meshes.size());
    for (const Vertex& v : model.meshes[0].vertices) {
        // A missing channel is filled with zeros rather than left undefined.
        EXPECT_EQ(glm::vec2(0.0f), v.texCoords);
        EXPECT_NEAR(1.0f, glm::length(v.normal), 1e-5f); // flat normals are generated
        // Even without coordinates to derive them from, the tangent and bitangent must be unit
        // length and perpendicular to the normal.
        EXPECT_NEAR(1.0f, glm::length(v.tangent), 1e-5f);
        EXPECT_NEAR(1.0f, glm::length(v.bitangent), 1e-5f);
        EXPECT_NEAR(0.0f, glm::dot(v.tangent, v.normal), 1e-5f);
        EXPECT_NEAR(0.0f, glm::dot(v.bitangent, v.normal), 1e-5f);
    }
}

TEST_F(ModelLoadingTest, APathWithoutASlashIsItsOwnTextureDirectory) {
    ScenePlan plan;
    plan.meshes = {triangleMesh()};
    plan.diffuseMaps = {"skin.png"};
    plan.root = NodePlan{"root", aiMatrix4x4(), {0}, {}};
    ASSERT_TRUE(writeSceneFile(plan, dir.path() + "/plain.assbin"));
    // Changing into the scratch directory lets the model be named with no slash. The old directory
    // is restored before any expectation is checked.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    CaptureStdout console;
    const Model model("plain.assbin");
    std::filesystem::current_path(previous);
    // With no slash the whole path becomes the base directory. The texture is then looked for at
    // "plain.assbin/skin.png", which cannot exist, hence the failure line.
    EXPECT_EQ("plain.assbin", model.baseDirectory);
    EXPECT_EQ((std::vector<std::string>{"plain.assbin/skin.png",
                                        "Texture failed to load at path: skin.png",
                                        "obj-File plain.assbin loaded"}),
              console.lines());
}

TEST_F(ModelLoadingTest, AnUndecodableImageLeavesATextureWithoutAnImage) {
    ScenePlan plan;
    plan.meshes = {triangleMesh()};
    plan.diffuseMaps = {"fake.png"};
    plan.root = NodePlan{"root", aiMatrix4x4(), {0}, {}};
    ASSERT_TRUE(writeSceneFile(plan, dir.path() + "/faked.assbin"));
    // The real 8-byte PNG signature makes the file pass as a PNG until decoding starts.
    dir.write("fake.png", std::string("\x89PNG\r\n\x1a\n", 8) + "not really an image");
    CaptureStdout console;
    const Model model(dir.path() + "/faked.assbin");
    ASSERT_EQ(1u, model.meshes.size());
    ASSERT_EQ(1u, model.meshes[0].textures.size());
    EXPECT_EQ(0, levelParameter(model.meshes[0].textures[0].id, GL_TEXTURE_WIDTH));
    EXPECT_EQ("Texture failed to load at path: fake.png", console.lines().at(1));
}

TEST_F(ModelLoadingTest, AFileThatDoesNotImportGivesAnEmptyModelThatStillDraws) {
    std::ifstream rig("tests/data/model/rig.dae");
    const std::string whole((std::istreambuf_iterator<char>(rig)),
                            std::istreambuf_iterator<char>());
    // Three ways to fail: a file that does not exist, half of a valid COLLADA file, and 300 bytes
    // of 0x7f under an .fbx name.
    const std::pair<const char*, std::string> files[] = {
        {"missing", dir.path() + "/nowhere.obj"},
        {"truncated", dir.write("cut.dae", whole.substr(0, whole.size() / 2))},
        {"garbage", dir.write("noise.fbx", std::string(300, '\x7f'))},
    };
    // The vertex stage reads the model uniform so it stays active; otherwise its location would be
    // -1 and the readback below would mean nothing.
    const Shader shader = buildProgram(dir, "plain",
                                       "uniform mat4 model;\n"
                                       "void main() { gl_Position = model[0]; }",
                                       "out vec4 c;\nvoid main() { c = vec4(1.0); }");
    for (const auto& [what, path] : files) {
        SCOPED_TRACE(what);
        CaptureStdout console;
        const Model model(path);
        const std::vector<std::string> lines = console.lines();
        // Exactly two lines: the importer's error, and then the "loaded" line, which is printed
        // even when nothing was imported.
        ASSERT_EQ(2u, lines.size());
        // rfind with start 0 returns 0 only when the line begins with the prefix.
        EXPECT_EQ(0u, lines[0].rfind("ERROR::ASSIMP:: ", 0)) << lines[0];
        EXPECT_GT(lines[0].size(), std::string("ERROR::ASSIMP:: ").size());
        EXPECT_EQ("obj-File " + path + " loaded", lines[1]);
        EXPECT_TRUE(model.meshes.empty());
        EXPECT_EQ(0u, model.faceCount);
        // With no vertex seen, the bounds keep their starting extremes, the minimum at the largest
        // float and the maximum at its negative.
        EXPECT_EQ(glm::vec3(std::numeric_limits<float>::max()), model.boundsMin);
        EXPECT_EQ(glm::vec3(-std::numeric_limits<float>::max()), model.boundsMax);

        const glm::mat4 placement = glm::mat4(2.0f);
        // Drawing an empty model must still set the model uniform on the current program.
        model.draw(shader, placement);
        glm::mat4 stored(0.0f);
        glGetUniformfv(shader.programId, glGetUniformLocation(shader.programId, "model"),
                       glm::value_ptr(stored));
        EXPECT_EQ(placement, stored);
    }
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

// Images are judged by the size they declare and by what their path is before anything is
// decoded: an image past the pixel budget or past the GL side, a FIFO and a link to a device are
// refused with the usual line, and the model goes on with textures that hold no image.
TEST_F(ModelLoadingTest, ImagesTooLargeOrNotInRegularFilesAreRefusedBeforeDecoding) {
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // 4097 x 4096 is over the pixel budget, while edge.png at 4096 x 4 is under it. That places
    // the budget between the two sizes.
    dir.write("budget.png", solidPng(4097, 4096, 90, 90, 90));
    // One pixel wider than the largest side this GL context accepts.
    dir.write("side.png", solidPng(maxSide + 1, 1, 90, 90, 90));
    dir.write("edge.png", solidPng(4096, 4, 90, 90, 90));
    // Opening a FIFO for reading blocks until a writer appears, so it has to be refused by its
    // file type before any open-and-decode.
    ASSERT_EQ(0, mkfifo((dir.path() + "/fifo.png").c_str(), 0600));
    // /dev/zero never ends, so reading it to decode could not finish.
    std::filesystem::create_symlink("/dev/zero", dir.path() + "/zero.png");
    const std::vector<std::string> images = {"budget.png", "side.png", "fifo.png", "zero.png",
                                             "edge.png"};
    ScenePlan plan;
    plan.diffuseMaps = images;
    plan.root = NodePlan{"root", aiMatrix4x4(), {}, {}};
    for (unsigned int i = 0; i < images.size(); ++i) {
        MeshPlan mesh = triangleMesh();
        // Mesh i uses material i, whose diffuse map is images[i].
        mesh.material = i;
        plan.meshes.push_back(mesh);
        plan.root.meshes.push_back(i);
    }
    ASSERT_TRUE(writeSceneFile(plan, dir.path() + "/images.assbin"));
    CaptureStdout console;
    const Model model(dir.path() + "/images.assbin");
    ASSERT_EQ(images.size(), model.meshes.size());
    std::vector<std::string> expected;
    for (const std::string& image : images) {
        expected.push_back(dir.path() + "/" + image);
        // Every image prints its path, and all of them except edge.png also print the failure
        // line.
        if (image != "edge.png") {
            expected.push_back("Texture failed to load at path: " + image);
        }
    }
    expected.push_back("obj-File " + dir.path() + "/images.assbin loaded");
    EXPECT_EQ(expected, console.lines());
    for (size_t i = 0; i < images.size(); ++i) {
        // Only edge.png gets an image (width 4096); every refused image leaves a texture of width
        // 0.
        EXPECT_EQ(images[i] == "edge.png" ? 4096 : 0,
                  levelParameter(model.meshes[i].textures.at(0).id, GL_TEXTURE_WIDTH))
            << images[i];
    }
}

TEST_F(ModelLoadingTest, AMaterialsGlowComesFromItsEmissiveColourWithinBounds) {
    // One triangle per material, as the level's way marks are written.
    struct Case {
        const char* material;
        const char* keLine; // "" for none
        glm::vec3 emissive;
    };
    // Each channel is clamped to 0..4: 1e30 becomes 4, -5 becomes 0 and 0.5 stays. A material with
    // no Ke line glows with zero.
    const Case cases[] = {{"lantern", "Ke 2.5 1.5 0.25", {2.5f, 1.5f, 0.25f}},
                          {"plain", "", {0.0f, 0.0f, 0.0f}},
                          {"blinding", "Ke 1e30 -5 0.5", {4.0f, 0.0f, 0.5f}}};
    std::string obj = "mtllib glow.mtl\n";
    std::string mtl;
    // OBJ indices start at 1 and each object adds three vertices and three uvs, so the faces use
    // 1/1.., 4/4.., then 7/7...
    int base = 1;
    for (const Case& c : cases) {
        obj += std::string("o ") + c.material + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\n" +
               "vt 0 1\nusemtl " + c.material + "\nf " + std::to_string(base) + "/" +
               std::to_string(base) + " " + std::to_string(base + 1) + "/" +
               std::to_string(base + 1) + " " + std::to_string(base + 2) + "/" +
               std::to_string(base + 2) + "\n";
        base += 3;
        // An empty keLine leaves only a blank line in the material.
        mtl += std::string("newmtl ") + c.material + "\nKd 1 1 1\n" + c.keLine + "\n";
    }
    dir.write("glow.mtl", mtl);
    CaptureStdout quiet;
    // dir.write returns the path it wrote, which the model then loads.
    Model model(dir.write("glow.obj", obj));
    ASSERT_EQ(model.meshes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(model.meshes[i].emissive, cases[i].emissive) << cases[i].material;
    }
}
