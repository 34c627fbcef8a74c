// Checks the committed assets the way the game meets them: every model imports with the game's
// flags, textures resolve beside their model, characters fit the skinned renderer's limits, and
// the level's floors agree with the fixed spawn, trigger and light positions.
#include "skinned_pose.h"

#include "app/rules/Cowboy.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

namespace {

constexpr unsigned kStaticFlags = 0x80002B;
constexpr unsigned kSkinnedFlags = aiProcess_Triangulate | aiProcess_FlipUVs;

struct Vec3 {
    float x, y, z;
};

const Vec3 kSpawn{-9.26916f, 12.4f, -15.9479f};
const std::vector<Vec3> kHazards = {
    {-2.077f, 12.041f, -13.686f},     {0.80503f, 11.556f, -13.148f},
    {4.28787f, 10.535f, -11.942f},    {5.101f, 10.297f, -12.332f},
    {9.8748f, 8.92818f, -8.9282f},    {13.1428f, 8.92818f, -10.166f},
    {16.609f, 8.9282f, -12.944f},     {19.5601f, 8.92818f, -13.144f},
    {19.902f, 8.9282f, -9.9726f},     {9.87476f, 8.92818f, -5.80611f},
    {12.9748f, 8.92818f, -2.43073f},  {13.3258f, 8.92818f, 0.582654f},
    {-4.4982f, 12.141f, -21.777f},    {-1.3995f, 12.141f, -27.784f},
    {8.37f, 8.6946f, 3.2595f},        {1.5233f, 15.512f, 29.11f},
    {-3.77218f, 15.5121f, 29.11f},    {-5.74799f, 15.512f, 33.383f}};
const std::vector<Vec3> kFood = {
    {-6.67638f, 12.35f, -28.739f}, {11.589f, 8.7499f, -7.8574f}, {21.819f, 8.7499f, -9.007f}};
const std::vector<Vec3> kLights = {
    {-7.02779f, 14.351f, -14.282f}, {2.0601f, 14.351f, -13.435f}, {7.9922f, 11.784f, -4.0616f},
    {24.048f, 11.784f, -4.0616f},   {13.713f, 16.197f, 8.708f},   {9.1793f, 17.973f, 20.621f},
    {-0.040154f, 23.126f, 36.366f}, {1.6152f, 14.315f, -22.578f}};
const Vec3 kMother{-1.7344f, 15.3156f, 32.0f};
const Vec3 kMotherHalf{1.0f, 0.5f, 0.5f};

// The cub's controller capsule: radius 0.1, 0.5 tall, standing on the floor.
constexpr float kCapsuleHeight = 0.5f;

// Finds the repository root (the game's working directory) from wherever the test runs.
std::string repoRoot() {
    static const std::string root = [] {
        std::string dir = ".";
        for (int up = 0; up < 6; ++up) {
            if (std::ifstream(dir + "/Models/Floor/Path01.obj").good()) {
                return dir;
            }
            dir += "/..";
        }
        return std::string(".");
    }();
    return root;
}

std::string at(const std::string &relative) { return repoRoot() + "/" + relative; }

bool fileExists(const std::string &path) { return std::ifstream(path, std::ios::binary).good(); }

std::string directoryOf(const std::string &path) { return path.substr(0, path.rfind('/')); }

struct Loaded {
    std::unique_ptr<Assimp::Importer> importer = std::make_unique<Assimp::Importer>();
    const aiScene *scene = nullptr;
    std::string error;
};

Loaded load(const std::string &relative, unsigned flags) {
    Loaded l;
    l.scene = l.importer->ReadFile(at(relative), flags);
    if (!l.scene || (l.scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !l.scene->mRootNode) {
        l.error = l.importer->GetErrorString();
        l.scene = nullptr;
    }
    return l;
}

// Meshes in the order the game's loaders build them: a node's own meshes, then its children's.
void walk(const aiScene *s, const aiNode *n, std::vector<const aiMesh *> &out) {
    for (unsigned k = 0; k < n->mNumMeshes; ++k) {
        out.push_back(s->mMeshes[n->mMeshes[k]]);
    }
    for (unsigned k = 0; k < n->mNumChildren; ++k) {
        walk(s, n->mChildren[k], out);
    }
}

std::vector<const aiMesh *> meshesOf(const aiScene *s) {
    std::vector<const aiMesh *> out;
    walk(s, s->mRootNode, out);
    return out;
}

// Every texture path of every material, for the slots the game's loaders read.
std::vector<std::string> texturePaths(const aiScene *s) {
    std::vector<std::string> out;
    for (unsigned m = 0; m < s->mNumMaterials; ++m) {
        for (aiTextureType t : {aiTextureType_DIFFUSE, aiTextureType_SPECULAR,
                                aiTextureType_HEIGHT, aiTextureType_AMBIENT}) {
            for (unsigned i = 0; i < s->mMaterials[m]->GetTextureCount(t); ++i) {
                aiString p;
                s->mMaterials[m]->GetTexture(t, i, &p);
                out.push_back(p.C_Str());
            }
        }
    }
    return out;
}

// The unit a normal-mapped model's program reads the normal map from: the walls' and rocks'
// program from unit 1, the crates' program (which draws the test cube) from unit 2.
constexpr int kNoNormalMap = -1;
constexpr int kWallProgramUnit = 1;
constexpr int kCrateProgramUnit = 2;

struct StaticModel {
    const char *path;
    bool collides;     // cooked from its first mesh (static mesh or movable hull)
    int normalMapUnit; // kNoNormalMap, or the unit its drawing program reads the normal map from
};

const std::vector<StaticModel> kStaticModels = {
    {"Models/Floor/Path01.obj", true, kNoNormalMap},
    {"Models/Floor/Path02.obj", true, kNoNormalMap},
    {"Models/Floor/Path03.obj", true, kNoNormalMap},
    {"Models/Floor/FloorRoom.obj", true, kNoNormalMap},
    {"Models/Walls/Wall01.obj", true, kWallProgramUnit},
    {"Models/Walls/Wall02.obj", true, kWallProgramUnit},
    {"Models/Walls/Wall03.obj", true, kWallProgramUnit},
    {"Models/Walls/Wall04.obj", true, kWallProgramUnit},
    {"Models/Walls/Wall05.obj", true, kWallProgramUnit},
    {"Models/Walls/Wall06.obj", true, kWallProgramUnit},
    {"Models/Single Elements/Rock/Rocks.obj", true, kWallProgramUnit},
    {"Models/Single Elements/woodenElements.obj", true, kNoNormalMap},
    {"Models/Lights/MultipleLights.obj", true, kNoNormalMap},
    {"Models/Lights/wayMarks.obj", false, kNoNormalMap},
    {"Models/Single Elements/Container/container.obj", false, kNoNormalMap},
    {"Models/Single Elements/Debris/debris2.obj", false, kNoNormalMap},
    {"Models/Single Elements/MineCart/mineCart.obj", true, kNoNormalMap},
    {"Models/Single Elements/MineCart/rails.obj", true, kNoNormalMap},
    {"Models/Single Elements/Fence/fence.obj", true, kNoNormalMap},
    {"Models/Single Elements/Box/box01.obj", true, kNoNormalMap},
    {"Models/Single Elements/Box/box02.obj", true, kNoNormalMap},
    {"Models/Single Elements/Box/box03.obj", true, kNoNormalMap},
    {"Models/Single Elements/Box/box04.obj", true, kNoNormalMap},
    {"Models/Single Elements/Box/normalCube.obj", false, kCrateProgramUnit},
    {"Models/Single Elements/MoveableRocks/smallRock01.obj", true, kNoNormalMap},
    {"Models/Single Elements/MoveableRocks/smallRock02.obj", true, kNoNormalMap},
    {"Models/Single Elements/MoveableRocks/smallRock03.obj", true, kNoNormalMap},
    {"Models/Single Elements/Cubes/cube.obj", false, kNoNormalMap},
    {"Models/Single Elements/Food/Food.obj", false, kNoNormalMap},
    {"Models/GUI/gameOver.obj", false, kNoNormalMap},
    {"Models/GUI/Win.obj", false, kNoNormalMap},
    {"Models/GUI/lifeBar.obj", false, kNoNormalMap},
    {"Models/GUI/gameOverFell.obj", false, kNoNormalMap},
    {"Models/GUI/gameOverHazard.obj", false, kNoNormalMap},
    {"Models/GUI/gameOverCowboy.obj", false, kNoNormalMap},
    {"PhysX/Collision/OtherElems/containerCube.obj", true, kNoNormalMap},
    {"PhysX/Collision/OtherElems/debris.obj", true, kNoNormalMap},
};

const std::vector<const char *> kCharacters = {
    "Animation/Player/bear.fbx", "Animation/Oskra/oskra.fbx", "Animation/Cowboy/model.dae"};

struct Bounds {
    aiVector3D lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    void add(const aiVector3D &p) {
        lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y), lo.z = std::min(lo.z, p.z);
        hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y), hi.z = std::max(hi.z, p.z);
    }
};

Bounds boundsOf(const aiScene *s) {
    Bounds b;
    for (const aiMesh *m : meshesOf(s)) {
        for (unsigned v = 0; v < m->mNumVertices; ++v) {
            b.add(m->mVertices[v]);
        }
    }
    return b;
}

// Triangles of the first mesh of a model, as the collision cooking reads them.
using Triangle = std::array<aiVector3D, 3>;

std::vector<Triangle> firstMeshTriangles(const std::string &relative) {
    Loaded l = load(relative, kStaticFlags);
    std::vector<Triangle> out;
    if (!l.scene) {
        return out;
    }
    const aiMesh *m = meshesOf(l.scene).front();
    for (unsigned f = 0; f < m->mNumFaces; ++f) {
        const aiFace &face = m->mFaces[f];
        out.push_back({m->mVertices[face.mIndices[0]], m->mVertices[face.mIndices[1]],
                       m->mVertices[face.mIndices[2]]});
    }
    return out;
}

// Height of the highest triangle under (x, z) between yMin and yMax, if any.
std::optional<float> surfaceBelow(const std::vector<Triangle> &tris, float x, float z,
                                  float yMax = 1e9f, float yMin = -1e9f) {
    std::optional<float> best;
    for (const Triangle &t : tris) {
        float x0 = t[0].x, z0 = t[0].z, x1 = t[1].x, z1 = t[1].z, x2 = t[2].x, z2 = t[2].z;
        float d = (z1 - z2) * (x0 - x2) + (x2 - x1) * (z0 - z2);
        if (std::fabs(d) < 1e-9f) {
            continue; // a vertical face has no height to stand on
        }
        float a = ((z1 - z2) * (x - x2) + (x2 - x1) * (z - z2)) / d;
        float b = ((z2 - z0) * (x - x2) + (x0 - x2) * (z - z2)) / d;
        float c = 1 - a - b;
        if (a < -1e-5f || b < -1e-5f || c < -1e-5f) {
            continue;
        }
        float y = a * t[0].y + b * t[1].y + c * t[2].y;
        if (y <= yMax && y >= yMin && (!best || y > *best)) {
            best = y;
        }
    }
    return best;
}

const std::vector<Triangle> &floorTriangles() {
    static const std::vector<Triangle> tris = [] {
        std::vector<Triangle> all;
        for (const char *p : {"Models/Floor/Path01.obj", "Models/Floor/Path02.obj",
                              "Models/Floor/Path03.obj", "Models/Floor/FloorRoom.obj"}) {
            auto t = firstMeshTriangles(p);
            all.insert(all.end(), t.begin(), t.end());
        }
        return all;
    }();
    return tris;
}

// Everything else the cub can bump into: walls, rocks, props and the movable bodies.
const std::vector<Triangle> &obstacleTriangles() {
    static const std::vector<Triangle> tris = [] {
        std::vector<Triangle> all;
        for (const StaticModel &m : kStaticModels) {
            std::string p = m.path;
            if (!m.collides || p.find("Models/Floor/") == 0) {
                continue;
            }
            auto t = firstMeshTriangles(p);
            all.insert(all.end(), t.begin(), t.end());
        }
        return all;
    }();
    return tris;
}

// True when the capsule standing at (x, floor, z) overlaps the box centred at c.
bool standingCapsuleOverlaps(float floor, const Vec3 &c, float halfY) {
    float centre = floor + kCapsuleHeight / 2;
    // The capsule's middle inside the box: overlaps upright and lying along the ground alike.
    return centre > c.y - halfY && centre < c.y + halfY;
}

TEST(StaticModels, ImportWithTheGameFlagsAndFindTheirTexturesBesideThem) {
    for (const StaticModel &m : kStaticModels) {
        SCOPED_TRACE(m.path);
        Loaded l = load(m.path, kStaticFlags);
        ASSERT_NE(l.scene, nullptr) << l.error;
        auto meshes = meshesOf(l.scene);
        ASSERT_FALSE(meshes.empty());
        for (const aiMesh *mesh : meshes) {
            EXPECT_EQ(mesh->mPrimitiveTypes, unsigned(aiPrimitiveType_TRIANGLE));
            EXPECT_TRUE(mesh->HasTextureCoords(0));
        }
        auto paths = texturePaths(l.scene);
        EXPECT_FALSE(paths.empty());
        for (const std::string &p : paths) {
            EXPECT_TRUE(fileExists(directoryOf(at(m.path)) + "/" + p)) << p;
        }
    }
}

TEST(StaticModels, CollidingModelsKeepAllTheirGeometryInTheFirstMesh) {
    for (const StaticModel &m : kStaticModels) {
        if (!m.collides) {
            continue;
        }
        SCOPED_TRACE(m.path);
        Loaded l = load(m.path, kStaticFlags);
        ASSERT_NE(l.scene, nullptr) << l.error;
        // One mesh: the first mesh holds every triangle and the face count matches it.
        EXPECT_EQ(meshesOf(l.scene).size(), 1u);
    }
}

TEST(StaticModels, NormalMapsLandOnTheUnitTheirProgramReads) {
    // A mesh's maps are bound to units in the order diffuse, specular, normal (the OBJ's bump
    // slot, which Assimp reports as a height map): the normal map's unit is the count before it.
    for (const StaticModel &m : kStaticModels) {
        Loaded l = load(m.path, kStaticFlags);
        ASSERT_NE(l.scene, nullptr) << m.path;
        const aiMaterial *mat = l.scene->mMaterials[meshesOf(l.scene).front()->mMaterialIndex];
        const unsigned diffuse = mat->GetTextureCount(aiTextureType_DIFFUSE);
        const unsigned specular = mat->GetTextureCount(aiTextureType_SPECULAR);
        EXPECT_EQ(diffuse, 1u) << m.path;
        if (m.normalMapUnit == kNoNormalMap) {
            EXPECT_EQ(mat->GetTextureCount(aiTextureType_HEIGHT), 0u) << m.path;
            // Models drawn by the shadowed programs keep unit 1 free for the shadow cube map.
            EXPECT_EQ(specular, 0u) << m.path;
        } else {
            EXPECT_EQ(mat->GetTextureCount(aiTextureType_HEIGHT), 1u) << m.path;
            EXPECT_EQ(static_cast<int>(diffuse + specular), m.normalMapUnit) << m.path;
        }
    }
}

TEST(StaticModels, TheLevelStaysWithinItsTriangleBudget) {
    size_t triangles = 0;
    for (const StaticModel &m : kStaticModels) {
        Loaded l = load(m.path, kStaticFlags);
        ASSERT_NE(l.scene, nullptr) << m.path;
        for (const aiMesh *mesh : meshesOf(l.scene)) {
            triangles += mesh->mNumFaces;
        }
    }
    EXPECT_LT(triangles, 40000u);
}

TEST(StaticModels, MarkerAndFoodAreSmallAndCentredOnTheirOrigin) {
    for (const char *p : {"Models/Single Elements/Cubes/cube.obj",
                          "Models/Single Elements/Food/Food.obj"}) {
        Loaded l = load(p, kStaticFlags);
        ASSERT_NE(l.scene, nullptr) << p;
        Bounds b = boundsOf(l.scene);
        aiVector3D centre = (b.lo + b.hi) * 0.5f, size = b.hi - b.lo;
        EXPECT_LT(centre.Length(), 0.06f) << p;
        EXPECT_LT(std::max({size.x, size.y, size.z}), 0.5f) << p;
        EXPECT_GT(std::min({size.x, size.y, size.z}), 0.02f) << p;
    }
}

TEST(Overlays, BoardsFillTheOutcomeViewAndTheLifeBarShowsInFrontOfTheEye) {
    // The outcome camera stands 4 units in front of a board scaled 3, with a 45 degree
    // vertical field of view at 16:9: about 3.3 by 5.9 units are visible there.
    for (const char *p : {"Models/GUI/gameOver.obj", "Models/GUI/Win.obj"}) {
        Loaded l = load(p, kStaticFlags);
        ASSERT_NE(l.scene, nullptr) << p;
        Bounds b = boundsOf(l.scene);
        EXPECT_LE(b.hi.x, 0.01f) << p; // faces the camera from the board's own x = 0 plane
        float height = 3 * (b.hi.y - b.lo.y), width = 3 * (b.hi.z - b.lo.z);
        EXPECT_GT(height, 1.5f) << p;
        EXPECT_LT(height, 3.3f) << p;
        EXPECT_GT(width, 3.0f) << p;
        EXPECT_LT(width, 5.9f) << p;
    }
    // Each loss reason's plaque lies just in front of the game-over board, inside its edges.
    Loaded board = load("Models/GUI/gameOver.obj", kStaticFlags);
    ASSERT_NE(board.scene, nullptr);
    const Bounds onBoard = boundsOf(board.scene);
    for (const char *p : {"Models/GUI/gameOverFell.obj", "Models/GUI/gameOverHazard.obj",
                          "Models/GUI/gameOverCowboy.obj"}) {
        Loaded l = load(p, kStaticFlags);
        ASSERT_NE(l.scene, nullptr) << p;
        Bounds r = boundsOf(l.scene);
        EXPECT_GT(r.lo.x, onBoard.hi.x) << p;
        EXPECT_LT(r.hi.x, onBoard.hi.x + 0.01f) << p;
        EXPECT_GT(r.lo.y, onBoard.lo.y) << p;
        EXPECT_LT(r.hi.y, onBoard.hi.y) << p;
        EXPECT_GT(r.lo.z, onBoard.lo.z) << p;
        EXPECT_LT(r.hi.z, onBoard.hi.z) << p;
    }
    Loaded bar = load("Models/GUI/lifeBar.obj", kStaticFlags);
    ASSERT_NE(bar.scene, nullptr);
    Bounds b = boundsOf(bar.scene);
    // Scaled 0.01, 0.1 in front of the eye, where about 0.147 units span the screen's width.
    EXPECT_GE(b.lo.x, 0.0f); // nothing closer to the eye than the near plane
    float length = 0.01f * (b.hi.z - b.lo.z), height = 0.01f * (b.hi.y - b.lo.y);
    EXPECT_GT(length, 0.02f);
    EXPECT_LT(length, 0.06f);
    EXPECT_GT(height, 0.002f);
    EXPECT_LT(height, 0.01f);
}

TEST(Characters, ImportWithinTheSkinnedRenderersLimits) {
    for (const char *p : kCharacters) {
        SCOPED_TRACE(p);
        Loaded l = load(p, kSkinnedFlags);
        ASSERT_NE(l.scene, nullptr) << l.error;
        ASSERT_GE(l.scene->mNumAnimations, 1u);
        EXPECT_GT(l.scene->mAnimations[0]->mDuration, 0.0);
        std::map<std::string, int> bones;
        for (const aiMesh *m : meshesOf(l.scene)) {
            for (unsigned f = 0; f < m->mNumFaces; ++f) {
                ASSERT_EQ(m->mFaces[f].mNumIndices, 3u);
            }
            std::vector<int> weights(m->mNumVertices, 0);
            for (unsigned b = 0; b < m->mNumBones; ++b) {
                bones[m->mBones[b]->mName.C_Str()] = 1;
                for (unsigned w = 0; w < m->mBones[b]->mNumWeights; ++w) {
                    if (m->mBones[b]->mWeights[w].mWeight > 0) {
                        ++weights[m->mBones[b]->mWeights[w].mVertexId];
                    }
                }
            }
            for (int n : weights) {
                ASSERT_GE(n, 1); // every vertex follows the skeleton
                ASSERT_LE(n, 4);
            }
        }
        EXPECT_GE(bones.size(), 4u);
        EXPECT_LE(bones.size(), 100u);
        auto paths = texturePaths(l.scene);
        EXPECT_FALSE(paths.empty());
        for (const std::string &t : paths) {
            EXPECT_TRUE(fileExists(directoryOf(at(p)) + "/" + t)) << t;
        }
    }
}

TEST(Characters, FirstAnimationLoopsWithoutAJump) {
    for (const char *p : kCharacters) {
        Loaded l = load(p, kSkinnedFlags);
        ASSERT_NE(l.scene, nullptr) << p;
        double duration = l.scene->mAnimations[0]->mDuration;
        auto start = assetcheck::poseAt(l.scene, 0.0f);
        auto end = assetcheck::poseAt(l.scene, static_cast<float>(duration * 0.999));
        auto middle = assetcheck::poseAt(l.scene, static_cast<float>(duration * 0.5));
        Bounds b;
        float seam = 0, motion = 0;
        for (size_t i = 0; i < start.positions.size(); ++i) {
            b.add(start.positions[i]);
            seam = std::max(seam, (start.positions[i] - end.positions[i]).Length());
            motion = std::max(motion, (start.positions[i] - middle.positions[i]).Length());
        }
        float size = (b.hi - b.lo).Length();
        EXPECT_LT(seam, 0.02f * size) << p;
        EXPECT_GT(motion, 0.01f * size) << p; // it does move
    }
}

Bounds posedBounds(const assetcheck::SkinnedPose &pose) {
    Bounds b;
    for (const aiVector3D &v : pose.positions) {
        b.add(v);
    }
    return b;
}

aiVector3D boneCentre(const assetcheck::SkinnedPose &pose, const std::string &bone) {
    aiVector3D sum(0, 0, 0);
    int n = 0;
    unsigned index = pose.boneIndexByName.at(bone);
    for (size_t i = 0; i < pose.positions.size(); ++i) {
        if (pose.dominantBone[i] == index) {
            sum += pose.positions[i], ++n;
        }
    }
    return n ? sum / static_cast<float>(n) : sum;
}

TEST(Characters, CubFitsItsCapsuleAndFacesLocalMinusZ) {
    Loaded l = load("Animation/Player/bear.fbx", kSkinnedFlags);
    ASSERT_NE(l.scene, nullptr);
    auto pose = assetcheck::poseAt(l.scene, 0.0f);
    Bounds b = posedBounds(pose);
    // Drawn 0.1 above the controller's feet: the paws sit at -0.1.
    EXPECT_NEAR(b.lo.y, -0.1f, 0.02f);
    EXPECT_LT(b.hi.y - b.lo.y, 0.5f);
    EXPECT_GT(b.hi.y - b.lo.y, 0.3f);
    EXPECT_LT(b.hi.z - b.lo.z, 0.55f);
    EXPECT_LT(b.hi.x - b.lo.x, 0.3f);
    // The model is turned so that its +Z points back at the camera while W walks away from
    // it, so the head must lie toward -Z.
    EXPECT_LT(boneCentre(pose, "head").z, boneCentre(pose, "tail").z - 0.2f);
}

aiVector3D transform(const aiMatrix4x4 &m, const aiVector3D &v) { return m * v; }

TEST(Characters, MotherLiesOnThePlateauInsideHerTrigger) {
    Loaded l = load("Animation/Oskra/oskra.fbx", kSkinnedFlags);
    ASSERT_NE(l.scene, nullptr);
    auto pose = assetcheck::poseAt(l.scene, 0.0f);
    aiMatrix4x4 t, s, r;
    aiMatrix4x4::Translation(aiVector3D(kMother.x, kMother.y, kMother.z), t);
    aiMatrix4x4::Scaling(aiVector3D(1.5f), s);
    aiMatrix4x4::Rotation(static_cast<float>(M_PI / 2), aiVector3D(0, 1, 0), r);
    aiMatrix4x4 placement = t * s * r;
    Bounds w;
    for (const aiVector3D &v : pose.positions) {
        w.add(transform(placement, v));
    }
    auto floor = surfaceBelow(floorTriangles(), kMother.x, kMother.z);
    ASSERT_TRUE(floor.has_value());
    EXPECT_NEAR(w.lo.y, *floor, 0.1f); // lying on the floor, not floating
    EXPECT_NEAR(w.hi.x - w.lo.x, 2.0f, 0.5f);
    EXPECT_NEAR(w.hi.z - w.lo.z, 1.0f, 0.35f);
    EXPECT_LT(w.hi.y - w.lo.y, 1.2f);
    EXPECT_NEAR((w.lo.x + w.hi.x) / 2, kMother.x, 0.3f);
    EXPECT_NEAR((w.lo.z + w.hi.z) / 2, kMother.z, 0.3f);
}

TEST(Characters, CowboyIsManSizedWithItsFeetOnTheCorridorFloor) {
    Loaded l = load("Animation/Cowboy/model.dae", kSkinnedFlags);
    ASSERT_NE(l.scene, nullptr);
    aiMatrix4x4 t, s, r1, r2;
    aiMatrix4x4::Translation(aiVector3D(-0.85059f, 12.0f, -23.9644f), t);
    aiMatrix4x4::Scaling(aiVector3D(0.2f), s);
    aiMatrix4x4::Rotation(static_cast<float>(M_PI / 2), aiVector3D(-1, 0, 0), r1);
    aiMatrix4x4::Rotation(static_cast<float>(M_PI / 2), aiVector3D(0, 0, -1), r2);
    aiMatrix4x4 placement = t * s * r1 * r2;
    auto pose = assetcheck::poseAt(l.scene, 0.0f);
    Bounds w;
    for (const aiVector3D &v : pose.positions) {
        w.add(transform(placement, v));
    }
    EXPECT_NEAR(w.lo.y, 12.0f, 0.05f);
    EXPECT_NEAR(w.hi.y - w.lo.y, 1.8f, 0.15f);
    // Its toes point the way it walks out: world -x, its own -y.
    aiVector3D toes = transform(placement, boneCentre(pose, "CowboyArmature_footL")) -
                      transform(placement, boneCentre(pose, "CowboyArmature_shinL"));
    EXPECT_LT(toes.x, 0.0f);
}

TEST(Characters, CowboyWalksAtThePaceOfHisStride) {
    // A walk cycle is two steps, and each step carries him as far as a foot swings from its
    // front to its back under him: his pace is twice that swing per cycle.
    Loaded l = load("Animation/Cowboy/model.dae", kSkinnedFlags);
    ASSERT_NE(l.scene, nullptr);
    const aiAnimation *walk = l.scene->mAnimations[0];
    const double ticksPerSecond = walk->mTicksPerSecond > 0 ? walk->mTicksPerSecond : 25.0;
    const double cycle = walk->mDuration / ticksPerSecond;
    double swing = 0.0;
    for (const char *foot : {"CowboyArmature_footL", "CowboyArmature_footR"}) {
        float front = 1e9f, back = -1e9f;
        for (int k = 0; k < 96; ++k) { // along his own -y, which is forward
            auto pose = assetcheck::poseAt(l.scene, static_cast<float>(walk->mDuration * k / 96));
            const float y = boneCentre(pose, foot).y;
            front = std::min(front, y);
            back = std::max(back, y);
        }
        swing += (back - front) / 2.0;
    }
    const double pace = 2.0 * swing * 0.2 / cycle; // at the placement's scale 0.2
    EXPECT_NEAR(pace, Cowboy::kWalkSpeed, 0.05 * Cowboy::kWalkSpeed);
}

TEST(Level, SpawnPointDropsOntoAFloorJustBelow) {
    auto floor = surfaceBelow(floorTriangles(), kSpawn.x, kSpawn.z, kSpawn.y);
    ASSERT_TRUE(floor.has_value());
    EXPECT_GT(*floor, kSpawn.y - 0.5f);
}

TEST(Level, EveryHazardFoodAndTheMotherTriggerMeetACubStandingThere) {
    struct Trigger {
        const char *what;
        Vec3 c;
        float halfY;
    };
    std::vector<Trigger> triggers;
    for (const Vec3 &h : kHazards) {
        triggers.push_back({"hazard", h, 0.4f});
    }
    for (const Vec3 &f : kFood) {
        triggers.push_back({"food", f, 0.3f});
    }
    triggers.push_back({"mother", kMother, kMotherHalf.y});
    for (size_t i = 0; i < triggers.size(); ++i) {
        const Trigger &t = triggers[i];
        auto floor = surfaceBelow(floorTriangles(), t.c.x, t.c.z, t.c.y + 1.0f);
        ASSERT_TRUE(floor.has_value()) << t.what << " " << i;
        EXPECT_TRUE(standingCapsuleOverlaps(*floor, t.c, t.halfY))
            << t.what << " " << i << " floor " << *floor;
    }
}

TEST(Level, CowboysBeatIsFloorWhereverItsHurtBoxSweeps) {
    // He and his hurt box (half width 0.2) walk from x -0.85 to -3.56 along z -23.9644.
    for (float x = Cowboy::kHomeX + 0.2f; x >= Cowboy::kFarX - 0.2f; x -= 0.25f) {
        for (float dz : {-0.3f, 0.0f, 0.3f}) {
            auto floor = surfaceBelow(floorTriangles(), x, -23.9644f + dz);
            ASSERT_TRUE(floor.has_value()) << x;
            EXPECT_TRUE(standingCapsuleOverlaps(*floor, {x, 12.0f, -23.9644f}, 0.9f)) << x;
        }
    }
}

TEST(Level, LightsHangAboveTheFloorsTheyLight) {
    for (size_t i = 0; i < kLights.size(); ++i) {
        auto floor = surfaceBelow(floorTriangles(), kLights[i].x, kLights[i].z, kLights[i].y);
        ASSERT_TRUE(floor.has_value()) << "light " << i;
        float above = kLights[i].y - *floor;
        EXPECT_GT(above, 1.8f) << "light " << i; // out of reach of a jumping cub
        EXPECT_LT(above, 8.5f) << "light " << i;
    }
}

TEST(Level, NoLedgeOverTheDropCatchesAFallingCubAboveTheLosingHeight) {
    // Floor heights on a coarse grid, to know how high the floors around a spot are.
    const float x0 = -14, z0 = -33, cell = 0.5f;
    const int nx = 84, nz = 146;
    std::vector<float> grid(nx * nz, -1e9f);
    for (int i = 0; i < nx; ++i) {
        for (int k = 0; k < nz; ++k) {
            auto h = surfaceBelow(floorTriangles(), x0 + i * cell, z0 + k * cell);
            if (h) {
                grid[i * nz + k] = *h;
            }
        }
    }
    int ledges = 0;
    for (const Triangle &t : obstacleTriangles()) {
        aiVector3D n = (t[1] - t[0]) ^ (t[2] - t[0]);
        float area = n.Length() / 2;
        aiVector3D c = (t[0] + t[1] + t[2]) / 3.0f;
        if (area < 0.02f || n.y < 0.7f * 2 * area || c.y < 4.0f) {
            continue; // too small, too steep to stand on, or already below the losing height
        }
        if (surfaceBelow(floorTriangles(), c.x, c.z)) {
            continue; // stands over a floor: part of the walkable level
        }
        float nearest = -1e9f; // the highest floor within 3 units
        int ci = static_cast<int>((c.x - x0) / cell), ck = static_cast<int>((c.z - z0) / cell);
        for (int i = std::max(0, ci - 6); i <= std::min(nx - 1, ci + 6); ++i) {
            for (int k = std::max(0, ck - 6); k <= std::min(nz - 1, ck + 6); ++k) {
                nearest = std::max(nearest, grid[i * nz + k]);
            }
        }
        // A flat spot below the floors next to it is where a cub that fell off would land.
        if (nearest > -1e8f && c.y < nearest - 0.3f) {
            ADD_FAILURE() << "ledge at " << c.x << " " << c.y << " " << c.z;
            ++ledges;
        }
    }
    EXPECT_EQ(ledges, 0);
}

// Vertices of the meshes of a model whose material has the given name.
std::vector<aiVector3D> materialVertices(const std::string &relative, const std::string &material) {
    Loaded l = load(relative, kStaticFlags);
    std::vector<aiVector3D> out;
    if (!l.scene) {
        return out;
    }
    for (const aiMesh *m : meshesOf(l.scene)) {
        aiString name;
        l.scene->mMaterials[m->mMaterialIndex]->Get(AI_MATKEY_NAME, name);
        if (material == name.C_Str()) {
            out.insert(out.end(), m->mVertices, m->mVertices + m->mNumVertices);
        }
    }
    return out;
}

TEST(Level, EveryOpenEdgeOfTheWayHasALitRimAndEdgeStones) {
    // The floors' top faces, and their edges that belong to one face only.
    std::vector<Triangle> tops;
    for (const Triangle &t : floorTriangles()) {
        aiVector3D n = (t[1] - t[0]) ^ (t[2] - t[0]);
        if (n.y > 0.7f * n.Length()) {
            tops.push_back(t);
        }
    }
    auto key = [](const aiVector3D &v) {
        return std::make_tuple(std::lround(v.x * 1000), std::lround(v.y * 1000),
                               std::lround(v.z * 1000));
    };
    std::map<std::pair<std::tuple<long, long, long>, std::tuple<long, long, long>>, int> count;
    for (const Triangle &t : tops) {
        for (int e = 0; e < 3; ++e) {
            auto a = key(t[e]), b = key(t[(e + 1) % 3]);
            ++count[std::minmax(a, b)];
        }
    }
    std::vector<aiVector3D> walls;
    for (const char *p : {"Models/Walls/Wall01.obj", "Models/Walls/Wall02.obj",
                          "Models/Walls/Wall03.obj", "Models/Walls/Wall04.obj",
                          "Models/Walls/Wall05.obj", "Models/Walls/Wall06.obj"}) {
        for (const Triangle &t : firstMeshTriangles(p)) {
            walls.insert(walls.end(), t.begin(), t.end());
        }
    }
    const auto rims = materialVertices("Models/Lights/wayMarks.obj", "edgeRim");
    const auto stones = materialVertices("Models/Lights/wayMarks.obj", "edgeStone");
    ASSERT_FALSE(rims.empty());
    ASSERT_FALSE(stones.empty());
    auto near = [](const std::vector<aiVector3D> &points, const aiVector3D &at, float reach,
                   float below, float above) {
        return std::any_of(points.begin(), points.end(), [&](const aiVector3D &p) {
            return std::hypot(p.x - at.x, p.z - at.z) < reach && p.y > at.y - below &&
                   p.y < at.y + above;
        });
    };
    int open = 0;
    for (const Triangle &t : tops) {
        for (int e = 0; e < 3; ++e) {
            const aiVector3D a = t[e], b = t[(e + 1) % 3], c = t[(e + 2) % 3];
            if (count[std::minmax(key(a), key(b))] != 1) {
                continue;
            }
            const aiVector3D mid = (a + b) * 0.5f;
            aiVector3D out(b.z - a.z, 0.0f, a.x - b.x);
            out.Normalize();
            if ((c - mid) * out > 0.0f) {
                out = -out;
            }
            const aiVector3D beyond = mid + out * 0.15f;
            if (surfaceBelow(tops, beyond.x, beyond.z, mid.y + 0.5f, mid.y - 0.5f) ||
                near(walls, mid, 0.65f, 1.5f, 2.0f)) {
                continue; // more floor beyond, or a wall stands on it
            }
            ++open;
            const float half = (b - a).Length() / 2;
            EXPECT_TRUE(near(rims, mid, half + 0.1f, 0.15f, 0.15f)) // ramps slope
                << "no lit rim at " << mid.x << " " << mid.y << " " << mid.z;
            EXPECT_TRUE(near(stones, mid, half + 0.35f, 0.1f, 0.25f))
                << "no edge stone at " << mid.x << " " << mid.y << " " << mid.z;
        }
    }
    EXPECT_GT(open, 100); // the climb's two sides alone
}

struct Route {
    std::string name;
    std::vector<std::pair<float, float>> points;
};

std::vector<Route> readRoutes() {
    std::ifstream in(at("tests/data/route.txt"));
    std::vector<Route> routes;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        if (line[0] == '[') {
            routes.push_back({line.substr(1, line.find(']') - 1), {}});
            continue;
        }
        std::istringstream ss(line);
        float x, z;
        if (!routes.empty() && (ss >> x >> z)) {
            routes.back().points.push_back({x, z});
        }
    }
    return routes;
}

TEST(Level, RoutesAreWalkableAndTheMainRouteEndsAtTheMother) {
    auto routes = readRoutes();
    ASSERT_GE(routes.size(), 6u);
    std::map<std::string, const Route *> byName;
    for (const Route &r : routes) {
        byName[r.name] = &r;
    }
    for (const char *name : {"mother", "hazard0", "fall", "food0", "food1", "cowboy"}) {
        ASSERT_TRUE(byName.count(name)) << name;
    }
    const auto &floors = floorTriangles();
    const auto &obstacles = obstacleTriangles();
    for (const Route &r : routes) {
        SCOPED_TRACE(r.name);
        ASSERT_GE(r.points.size(), 2u);
        EXPECT_NEAR(r.points[0].first, kSpawn.x, 1e-3f);
        EXPECT_NEAR(r.points[0].second, kSpawn.z, 1e-3f);
        // The fall route walks on until its last point, which is over the drop.
        size_t walked = r.name == "fall" ? r.points.size() - 1 : r.points.size();
        std::optional<float> previous;
        float y = kSpawn.y;
        for (size_t k = 0; k + 1 < r.points.size(); ++k) {
            auto [x0, z0] = r.points[k];
            auto [x1, z1] = r.points[k + 1];
            int steps = std::max(1, static_cast<int>(std::hypot(x1 - x0, z1 - z0) / 0.1f));
            for (int s = 0; s <= steps; ++s) {
                float x = x0 + (x1 - x0) * s / steps, z = z0 + (z1 - z0) * s / steps;
                auto floor = surfaceBelow(floors, x, z, y + 0.6f);
                if (k + 1 >= walked && !floor) {
                    break;
                }
                ASSERT_TRUE(floor.has_value()) << x << " " << z;
                if (previous) {
                    // No step: at most a 37 degree ramp between samples 0.1 apart.
                    ASSERT_LE(std::fabs(*floor - *previous), 0.075f) << x << " " << z;
                }
                previous = y = *floor;
                // Nothing solid within the cub's footprint between its feet and its head.
                for (float ox : {-0.15f, 0.0f, 0.15f}) {
                    for (float oz : {-0.15f, 0.0f, 0.15f}) {
                        auto hit = surfaceBelow(obstacles, x + ox, z + oz, *floor + 0.5f,
                                                *floor + 0.03f);
                        ASSERT_FALSE(hit.has_value()) << "obstacle at " << x << " " << z;
                    }
                }
                bool lastLeg = k + 2 == r.points.size();
                for (size_t h = 0; h < kHazards.size(); ++h) {
                    if (lastLeg && r.name == "hazard0" && h == 0) {
                        continue; // that route walks into hazard 0 on purpose
                    }
                    EXPECT_GT(std::hypot(kHazards[h].x - x, kHazards[h].z - z), 0.6f)
                        << "hazard " << h << " at " << x << " " << z;
                }
            }
        }
    }
    // The main route ends inside the mother's trigger box, standing on the plateau.
    auto [mx, mz] = byName["mother"]->points.back();
    EXPECT_LT(std::fabs(mx - kMother.x), kMotherHalf.x + 0.1f);
    EXPECT_LT(std::fabs(mz - kMother.z), kMotherHalf.z + 0.1f);
    // The fall route's last point has nothing between the branch it leaves and the losing
    // height (the cavern's roof far overhead is no landing).
    auto [fx, fz] = byName["fall"]->points.back();
    EXPECT_FALSE(surfaceBelow(floors, fx, fz, kSpawn.y, 4.0f).has_value());
    EXPECT_FALSE(surfaceBelow(obstacles, fx, fz, kSpawn.y, 4.0f).has_value());
    // The single points: hazard 0 and food 1 are where their routes end.
    auto [hx, hz] = byName["hazard0"]->points.back();
    EXPECT_NEAR(hx, kHazards[0].x, 0.05f);
    EXPECT_NEAR(hz, kHazards[0].z, 0.05f);
    auto [ex, ez] = byName["food1"]->points.back();
    EXPECT_NEAR(ex, kFood[1].x, 0.05f);
    EXPECT_NEAR(ez, kFood[1].z, 0.05f);
    EXPECT_NEAR(byName["cowboy"]->points.back().second, -23.9644f, 0.05f);
}

std::vector<unsigned char> readFile(const std::string &relative) {
    std::ifstream in(at(relative), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

uint32_t le32(const std::vector<unsigned char> &d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
}

TEST(ImageAndSounds, HealthBitmapIsA24BitBmpWithAnInfoHeader) {
    auto d = readFile("Assets/img/health.bmp");
    ASSERT_GE(d.size(), 54u);
    EXPECT_EQ(d[0], 'B');
    EXPECT_EQ(d[1], 'M');
    EXPECT_EQ(le32(d, 14), 40u);                // BITMAPINFOHEADER
    EXPECT_EQ(d[28] | d[29] << 8, 24);          // bits per pixel
    EXPECT_EQ(le32(d, 30), 0u);                 // uncompressed
    uint32_t w = le32(d, 18), h = le32(d, 22);
    EXPECT_GE(d.size(), le32(d, 10) + ((w * 3 + 3) & ~3u) * h);
}

TEST(ImageAndSounds, SoundsAreNonEmptyMp3Files) {
    struct Sound {
        const char *path;
        size_t atLeast; // bytes: the jingles and loops last seconds, the cues a blink
    };
    for (const Sound &s : {Sound{"Assets/sounds/hazy-cosmos.mp3", 4000},
                           Sound{"Assets/sounds/snore.mp3", 4000},
                           Sound{"Assets/sounds/win.mp3", 4000},
                           Sound{"Assets/sounds/lose.mp3", 4000},
                           Sound{"Assets/sounds/hurt.mp3", 2000},
                           Sound{"Assets/sounds/eat.mp3", 2000}}) {
        const char *p = s.path;
        auto d = readFile(p);
        ASSERT_GT(d.size(), s.atLeast) << p;
        bool id3 = d[0] == 'I' && d[1] == 'D' && d[2] == '3';
        bool frameSync = d[0] == 0xFF && (d[1] & 0xE0) == 0xE0;
        EXPECT_TRUE(id3 || frameSync) << p;
    }
}

} // namespace
