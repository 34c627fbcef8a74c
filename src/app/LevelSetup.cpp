// Building the mine, in a fixed order: window, programs, targets, models, physics, triggers, sound.
#include "app/Game.h"
#include "app/Level.h"
#include "app/LevelLayout.h"
#include "app/Window.h"
#include "model/import/IsolatedImport.h"
#include "physics/GameStatus.h"
#include "physics/Physx.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"

#include <GLFW/glfw3.h>
#include <glm/gtc/matrix_transform.hpp>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

glm::mat4 motherPlacement() {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), level::kMotherPosition);
    m = glm::scale(m, glm::vec3(1.5f));
    return glm::rotate(m, 90.0f * level::kDegToRad, glm::vec3(0.0f, 1.0f, 0.0f));
}

// Back to the default window size, with the settings' warning line for each side that changes;
// false when the size already is the default.
bool useDefaultWindowSize(Game& game, std::ostream& out) {
    const Settings defaults;
    Settings& s = game.settings;
    if (s.width == defaults.width && s.height == defaults.height) {
        return false;
    }
    if (s.width != defaults.width) {
        warnUnusableSetting(out, "window", "width", std::to_string(s.width),
                            std::to_string(defaults.width));
    }
    if (s.height != defaults.height) {
        warnUnusableSetting(out, "window", "height", std::to_string(s.height),
                            std::to_string(defaults.height));
    }
    s.width = defaults.width;
    s.height = defaults.height;
    if (game.window != nullptr) {
        glfwSetWindowSize(game.window, s.width, s.height);
    }
    return true;
}

void compileShaders(LevelShaders& s) {
    s.basic = Shader("Shader/basic.shader");
    s.depth = Shader("Shader/depth.shader");
    s.multipleLight = Shader("Shader/multipleLight.shader");
    s.multipleLightsNormalMap = Shader("Shader/multipleLightsNormalMap.shader");
    s.multipleLightShadow = Shader("Shader/multipleLightShadow.shader");
    s.blur = Shader("Shader/blur.shader");
    s.bloomFinal = Shader("Shader/bloom_final.shader");
    s.multipleLightShadowBones = Shader("Shader/multipleLightShadowBones.shader");
    s.test = Shader("Shader/Test.shader");
    s.hud = Shader("Shader/hud.shader");
}

void fixSamplerUnits(const LevelShaders& s) {
    s.basic.use();
    s.basic.setInt("diffuse", 0);
    s.basic.setInt("specular", 1);
    s.multipleLightShadow.use();
    s.multipleLightShadow.setInt("depthMap", 1);
    s.multipleLightShadowBones.use();
    s.multipleLightShadowBones.setInt("depthMap", 1);
    s.test.use();
    s.test.setInt("depthMap", 1);
    // The test cube's normal map needs a unit of its own: unit 1 holds the shadow cube map.
    s.test.setInt("normalMap", 2);
    s.multipleLightsNormalMap.use();
    s.multipleLightsNormalMap.setInt("normalMap", 1);
    s.blur.use();
    s.blur.setInt("image", 0);
    s.bloomFinal.use();
    s.bloomFinal.setInt("scene", 0);
    s.bloomFinal.setInt("bloomBlur", 1);
    s.hud.use();
    s.hud.setInt("guiTexture", 1);
}

// The level's model files in the order they are loaded: each a static model or a character.
struct LevelModelFile {
    const char* path;
    Model LevelModels::*model;
    AnimatedModel LevelModels::*character;
};
const LevelModelFile kLevelModelFiles[] = {
    {"Models/Floor/Path01.obj", &LevelModels::path01, nullptr},
    {"Models/Floor/Path02.obj", &LevelModels::path02, nullptr},
    {"Models/Floor/Path03.obj", &LevelModels::path03, nullptr},
    {"Models/Floor/FloorRoom.obj", &LevelModels::floorRoom, nullptr},
    {"Models/Walls/Wall01.obj", &LevelModels::wall01, nullptr},
    {"Models/Walls/Wall02.obj", &LevelModels::wall02, nullptr},
    {"Models/Walls/Wall03.obj", &LevelModels::wall03, nullptr},
    {"Models/Walls/Wall04.obj", &LevelModels::wall04, nullptr},
    {"Models/Walls/Wall05.obj", &LevelModels::wall05, nullptr},
    {"Models/Walls/Wall06.obj", &LevelModels::wall06, nullptr},
    {"Models/Single Elements/Rock/Rocks.obj", &LevelModels::rocks, nullptr},
    {"Models/Single Elements/woodenElements.obj", &LevelModels::woodenElements, nullptr},
    {"Models/Lights/MultipleLights.obj", &LevelModels::multipleLights, nullptr},
    {"Models/Single Elements/Container/container.obj", &LevelModels::container, nullptr},
    {"Models/Single Elements/Debris/debris2.obj", &LevelModels::debris2, nullptr},
    {"Models/Single Elements/MineCart/mineCart.obj", &LevelModels::mineCart, nullptr},
    {"Models/Single Elements/MineCart/rails.obj", &LevelModels::rails, nullptr},
    {"Models/Single Elements/Fence/fence.obj", &LevelModels::fence, nullptr},
    {"Models/Single Elements/Box/box01.obj", &LevelModels::box01, nullptr},
    {"Models/Single Elements/Box/box02.obj", &LevelModels::box02, nullptr},
    {"Models/Single Elements/Box/box03.obj", &LevelModels::box03, nullptr},
    {"Models/Single Elements/Box/box04.obj", &LevelModels::box04, nullptr},
    {"Models/Single Elements/Box/normalCube.obj", &LevelModels::normalCube, nullptr},
    {"Models/Single Elements/MoveableRocks/smallRock01.obj", &LevelModels::smallRock01, nullptr},
    {"Models/Single Elements/MoveableRocks/smallRock02.obj", &LevelModels::smallRock02, nullptr},
    {"Models/Single Elements/MoveableRocks/smallRock03.obj", &LevelModels::smallRock03, nullptr},
    {"Animation/Cowboy/model.dae", nullptr, &LevelModels::cowboy},
    {"Models/Single Elements/Cubes/cube.obj", &LevelModels::hazardMarker, nullptr},
    {"Models/Single Elements/Food/Food.obj", &LevelModels::food, nullptr},
    {"Animation/Player/bear.fbx", nullptr, &LevelModels::bear},
    {"Animation/Oskra/oskra.fbx", nullptr, &LevelModels::oskra},
    {"Models/GUI/gameOver.obj", &LevelModels::gameOver, nullptr},
    {"Models/GUI/Win.obj", &LevelModels::win, nullptr},
    {"Models/GUI/lifeBar.obj", &LevelModels::lifeBar, nullptr},
    {"Models/GUI/gameOverFell.obj", &LevelModels::gameOverFell, nullptr},
    {"Models/GUI/gameOverHazard.obj", &LevelModels::gameOverHazard, nullptr},
    {"Models/GUI/gameOverCowboy.obj", &LevelModels::gameOverCowboy, nullptr},
    {"Models/Lights/wayMarks.obj", &LevelModels::wayMarks, nullptr},
};

// The container and the debris heap collide through simpler stand-ins that are never drawn.
const char* const kCollisionStandIns[] = {"PhysX/Collision/OtherElems/containerCube.obj",
                                          "PhysX/Collision/OtherElems/debris.obj"};

// The files are imported by two sealed helper processes, away from the game. Naming them all
// before anything else of the level is made lets them import on the other core while the game
// opens its window, compiles its shaders and makes its targets, and then while it uploads each one
// that came back.
void planModelImports() {
    std::vector<PlannedImport> plan;
    for (const LevelModelFile& file : kLevelModelFiles) {
        plan.push_back(
            {file.path, file.model != nullptr ? kStaticImportFlags : kSkinnedImportFlags});
    }
    for (const char* standIn : kCollisionStandIns) {
        plan.push_back({standIn, kStaticImportFlags});
    }
    importAhead(plan);
}

void loadModels(LevelModels& m) {
    for (const LevelModelFile& file : kLevelModelFiles) {
        if (file.model != nullptr) {
            m.*file.model = Model(file.path);
        } else {
            m.*file.character = AnimatedModel(file.path);
        }
    }
}

// Two walls were modelled facing inwards: their collision gets the triangles turned round, while
// the GPU copies, uploaded at load, keep drawing as modelled.
void reverseFirstMeshWinding(Model& model) {
    if (model.meshes.empty()) {
        return;
    }
    std::vector<uint32_t>& indices = model.meshes.front().indices;
    for (size_t k = 2; k < indices.size(); k += 3) {
        std::swap(indices[k - 2], indices[k]);
    }
}

void buildStaticCollision(Physx& physx, const LevelModels& m) {
    std::vector<Model> collision = {m.path01,         m.path02, m.path03,   m.floorRoom,
                                    m.wall01,         m.wall02, m.wall03,   m.wall04,
                                    m.wall05,         m.wall06, m.rocks,    m.multipleLights,
                                    m.woodenElements, m.rails,  m.mineCart, m.fence};
    for (const char* standIn : kCollisionStandIns) {
        collision.emplace_back(standIn);
    }
    physx.createStaticCollision(collision);
    // The floors' open edges and the cave below them are closed to the camera.
    physx.createCameraBounds({&m.path01, &m.path02, &m.path03, &m.floorRoom});
}

} // namespace

void Game::setUpLevel(Level& level, bool openWindow) {
    LevelModels& m = level.models;

    level.status = std::make_unique<GameStatus>();
    input.status = level.status.get();
    input.restartRequested = false;
    level.run = RunState{};

    planModelImports();
    if (openWindow) {
        createWindow();
    } else {
        enableSceneDrawing();
    }
    // The settings take any size every GL 3.3 GPU renders; this one may take less, or fail to
    // make targets of a size it takes (out of memory): then the default size is used.
    if (!sizeFits(settings.width, settings.height, glSizeLimits())) {
        useDefaultWindowSize(*this, std::cout);
    }
    const auto renderAtWindowSize = [&] {
        level.renderer.attach(*camera, static_cast<uint32_t>(settings.width),
                              static_cast<uint32_t>(settings.height));
        // The camera keeps its eye clear of surfaces by the lens the renderer projects with.
        camera->nearPlane = kCameraNear;
        if (settings.height > 0) {
            camera->aspect =
                static_cast<float>(settings.width) / static_cast<float>(settings.height);
        }
    };
    renderAtWindowSize();
    compileShaders(level.shaders);
    // Made at the quality's size at once: a cheaper quality never allocates the full cube.
    level.shadowMap.mapWidth = level.shadowMap.mapHeight =
        qualityPreset(settings.quality).shadowMapSize;
    level.shadowMap.createShadowMap(shadowNear, shadowFar);
    if (!level.bloom.createBloomTargets(settings.width, settings.height) &&
        useDefaultWindowSize(*this, std::cout)) {
        level.bloom.releaseTargets();
        level.bloom.createBloomTargets(settings.width, settings.height);
        renderAtWindowSize();
    }
    fixSamplerUnits(level.shaders);

    loadModels(m);
    level.run.cowboy.reset();
    level.motherMatrix = motherPlacement();
    for (size_t i = 0; i < level::kHazardPositions.size(); ++i) {
        level.markerMatrices[i] = glm::translate(glm::mat4(1.0f), level::kHazardPositions[i]);
    }
    for (size_t j = 0; j < level::kFoodPositions.size(); ++j) {
        level.foodMatrices[j] = glm::translate(glm::mat4(1.0f), level::kFoodPositions[j]);
    }
    player->models = {&m.bear};

    physx->setStatus(level.status.get());
    physx->initialise();
    player->physics = physx.get();
    camera->physics = physx.get();
    player->clock = physx->clock;

    reverseFirstMeshWinding(m.wall01);
    reverseFirstMeshWinding(m.wall03);
    buildStaticCollision(*physx, m);
    // Every planned file is read by now: no helper outlives set-up.
    endImports();

    dynamicBodies.clear();
    const Model* movables[] = {&m.smallRock01, &m.smallRock02, &m.smallRock03, &m.box01,
                               &m.box02,       &m.box03,       &m.box04};
    for (size_t i = 0; i < level::kMovableMasses.size(); ++i) {
        dynamicBodies.push_back(physx->createMovableBody(*movables[i], level::kMovableMasses[i]));
    }
    physx->applySpeedLimits(dynamicBodies);

    for (const glm::vec3& p : level::kHazardPositions) {
        physx->createTrigger(p, level::kHazardHalfExtents, TriggerKind::Hazard);
    }
    for (const glm::vec3& p : level::kFoodPositions) {
        physx->createTrigger(p, level::kFoodHalfExtents, TriggerKind::Food);
    }
    physx->createTrigger(level::kMotherPosition, level::kMotherHalfExtents, TriggerKind::Mother);

    startSoundtrack(level.sounds, settings.masterVolume, std::cout);

    const GuiTexture health{level.bitmaps.loadBmpTexture("Assets/img", "health.bmp"),
                            glm::vec2(0.5f), glm::vec2(0.5f)};
    level.guiTextures.push_back(health);
    level.guiQuad = level.bitmaps.loadToVertexArray(guiQuadCorners());
}
