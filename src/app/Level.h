#pragma once
// Everything the run builds at set-up and the frame draws: the ten programs, the render targets,
// every model with its placement, the sound players and the loop's own state.
#include "app/rules/GameRules.h"
#include "app/sound/Soundtrack.h"
#include "model/Model.h"
#include "model/animation/AnimatedModel.h"
#include "render/BloomTargets.h"
#include "render/Renderer.h"
#include "render/lighting/ShadowMap.h"
#include "render/overlay/BitmapLoader.h"
#include "render/overlay/GuiTexture.h"
#include "render/shader/Shader.h"

#include <array>
#include <glm/mat4x4.hpp>
#include <memory>
#include <vector>

struct GameStatus;

struct LevelShaders {
    Shader basic;
    Shader depth;
    Shader multipleLight;
    Shader multipleLightsNormalMap;
    Shader multipleLightShadow;
    Shader blur;
    Shader bloomFinal;
    Shader multipleLightShadowBones;
    Shader test;
    Shader hud;
};

struct LevelModels {
    Model path01, path02, path03, floorRoom;
    Model wall01, wall02, wall03, wall04, wall05, wall06;
    Model rocks, woodenElements, multipleLights, container, debris2, mineCart, rails, fence;
    Model box01, box02, box03, box04, normalCube;
    Model smallRock01, smallRock02, smallRock03;
    AnimatedModel cowboy;
    Model hazardMarker;
    Model food;
    AnimatedModel bear;
    AnimatedModel oskra;
    Model gameOver, win, lifeBar;
    Model gameOverFell, gameOverHazard, gameOverCowboy; // why the game was lost
    Model wayMarks; // glowing way lights, lit rims and edge stones: decoration, no collision
};

struct Level {
    BloomTargets bloom;
    ShadowMap shadowMap;
    Renderer renderer;
    std::unique_ptr<GameStatus> status; // replaced by a fresh one on every restart
    RunState run;
    LevelShaders shaders;
    LevelModels models;
    glm::mat4 motherMatrix{1.0f};
    std::array<glm::mat4, 18> markerMatrices{};
    std::array<glm::mat4, 3> foodMatrices{};
    float markerSpin = 0.0f;         // radians the markers have turned, never reset
    std::array<float, 3> foodSpin{}; // radians each food item has turned, never reset
    Soundtrack sounds;
    BitmapLoader bitmaps;
    std::vector<GuiTexture> guiTextures; // set up once; no frame draws them
    GuiQuad guiQuad;
};
