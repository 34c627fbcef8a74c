// One frame of the game, in order: input, the cowboy's walk and physics, the rules, the shadow
// pass, the lit scene into the bloom target, bloom into the window, then the outcome and sounds.
#include "app/FramebufferFit.h"
#include "app/Game.h"
#include "app/Level.h"
#include "app/LevelLayout.h"
#include "app/demo/DemoSession.h"
#include "app/input/HoldToWalk.h"
#include "app/input/InputHandling.h"
#include "app/rules/HazardHints.h"
#include "physics/GameStatus.h"
#include "physics/KeyPoller.h"
#include "physics/Physx.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"
#include "physics/step/StepClock.h"
#include "physics/step/StepLoop.h"
#include "render/FramebufferStatus.h"
#include "render/PassTimer.h"
#include "render/overlay/Overlays.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>

namespace {
const glm::mat4 kIdentity(1.0f);
const glm::vec3 kMarkerSpinAxis = glm::normalize(glm::vec3(0.0f, 1.0f, 1.0f));
constexpr float kSpinSpeed = 3.0f; // radians per second
constexpr float kFullTurn = 6.2831853f;
} // namespace

void Game::frame(Level& level, const KeyPoller& keys, const FrameOptions& options) {
    if (window != nullptr && options.draw) {
        glfwSwapInterval(settings.vsync && !options.unthrottled ? 1 : 0);
    }
    if (options.demo != nullptr) {
        options.demo->restartGame = [this, &level] { restart(level); };
        input.restartRequested = options.demo->restartNow(input.restartRequested);
    }
    if (input.restartRequested) {
        restart(level);
    }
    if (options.fixedDeltaTime >= 0.0f) {
        deltaTime = options.fixedDeltaTime;
        lastFrame += deltaTime;
    } else {
        updateFrameTime();
    }
    const float speed = applyAssists(options);
    gameTime = level.status->frozen ? deltaTime : gameTimeOf(deltaTime, speed, *heldBack);
    poseTime = (options.poseTime >= 0.0 ? options.poseTime : glfwGetTime()) - heldBack->seconds;

    // 4. The cub moves, the cowboy walks, then the world steps, once per fixed physics step the
    //    frame reaches into; triggers change life here, and a fall is found on the step it
    //    happens, whatever the frame rate. The free camera flies by the frame's own time.
    holdToWalkFrame(input);
    if (!level.status->frozen) {
        if (input.freeCamera) {
            camera->flyStep(keys, boundedFrameTime(deltaTime));
        }
        const HoldToWalkKeys walkKeys(keys, input);
        runFrameSteps(
            *physx, *player, walkKeys, gameTime, !input.freeCamera,
            [&](float stepSize) { stepCowboy(level, stepSize); }, options.demo,
            [&] { checkFall(*level.status, player->position); });
        level.run.cowboyBlend = drawBlend(physx->steps, physx->stepSize);
    }
    if (window != nullptr) {
        refreshInputState();
    } else {
        input.player = player.get();
    }
    // Also while paused: a cub below the paths is lost whether or not the world steps.
    checkFall(*level.status, player->position);
    followFramebuffer(input, level.renderer, *camera, glSizeLimits);
    // A hit or a meal of this frame's steps shows in this frame's picture.
    reactToLifeChange(level.run, *level.status, input, level.sounds, deltaTime);
    camera->elapse(deltaTime);
    level.renderer.updateMatrices(settings.brightness);

    if (options.draw) {
        drawScene(level, options.passTimer);
    } else {
        // What drawing changes of the game's state: the markers and food turn, and the characters
        // are to hold this frame's pose should the next drawn frame find the game paused.
        if (!level.status->frozen) {
            level.models.bear.poseAt(poseTime);
            level.models.oskra.poseAt(poseTime);
            level.models.cowboy.poseAt(poseTime);
        }
        markersAndFood(level, false);
    }

    reactToOutcome(level.run, *level.status, input, *camera, level.sounds);
    updateMusicAndSnore(level.run, *level.status, input, player->position, camera->front,
                        level.sounds);
}

void Game::workOutDrawing(Level& level) {
    const LevelModels& m = level.models;
    for (const Model* tested :
         {&m.path01, &m.path02, &m.path03, &m.floorRoom, &m.wall01, &m.wall02, &m.wall03, &m.wall04,
          &m.wall05, &m.wall06, &m.rocks, &m.woodenElements, &m.multipleLights, &m.container,
          &m.mineCart, &m.rails, &m.fence, &m.wayMarks}) {
        level.renderer.isVisible(*tested, kIdentity, input.cullingOff);
    }
    if (!level.status->frozen) {
        level.models.bear.evaluatePose(poseTime);
        level.models.oskra.evaluatePose(poseTime);
        level.models.cowboy.evaluatePose(poseTime);
    }
}

float Game::applyAssists(const FrameOptions& options) {
    const AssistOptions& chosen = input.options.assist;
    DemoAssists assists{chosen.gameSpeed, chosen.damageTaken};
    if (options.demo != nullptr) {
        assists = options.demo->assists(assists);
    }
    physx->damagePercent = assists.damageTaken;
    // A timedemo times one step a frame whatever the pace it was played at.
    const float speed = options.unthrottled ? 1.0f : gameSpeedFactor(assists.gameSpeed);
    // A demo's clocks are its steps, game time already.
    if (speed < 1.0f && options.demo == nullptr && !clocksSlowed) {
        physx->clock = slowedClock(physx->clock, heldBack);
        player->clock = slowedClock(player->clock, heldBack);
        clocksSlowed = true;
    }
    return speed;
}

void Game::stepCowboy(Level& level, float stepSize) {
    // He walks on the cub's steps, and his hurt box stands where he now is.
    Cowboy& cowboy = level.run.cowboy;
    cowboy.step(stepSize);
    const Cowboy::Box box = cowboy.triggerBox();
    physx->createTrigger(box.centre, box.halfExtents, TriggerKind::MovingHazard);
}

namespace {
// The turn so far, kept as an angle: building the matrix from it stays a pure turn however many
// frames add to it, where turning the matrix itself every frame would skew it at high frame rates.
float turned(float angle, float deltaTime) {
    return std::fmod(angle + deltaTime * kSpinSpeed, kFullTurn);
}
} // namespace

void Game::markersAndFood(Level& level, bool draw) {
    const bool frozen = level.status->frozen;
    const Shader& basic = level.shaders.basic;
    if (player->showHazards || input.showAll) {
        for (const glm::mat4& marker : level.markerMatrices) {
            if (draw) {
                level.models.hazardMarker.draw(basic, marker);
            }
        }
        if (!frozen) {
            level.markerSpin = turned(level.markerSpin, gameTime);
            for (size_t i = 0; i < level.markerMatrices.size(); ++i) {
                level.markerMatrices[i] =
                    glm::rotate(glm::translate(kIdentity, level::kHazardPositions[i]),
                                level.markerSpin, kMarkerSpinAxis);
            }
        }
        advanceHazardTimer(level.run, *player, frozen, gameTime);
    } else if (draw && input.options.assist.hazardHints) {
        basic.setFloat("fade", kHazardHintFade);
        for (size_t i : hazardsNear(player->position)) {
            level.models.hazardMarker.draw(basic, level.markerMatrices[i]);
        }
        basic.setFloat("fade", 0.0f);
    }
    for (size_t j = 0; j < level.foodMatrices.size(); ++j) {
        if (physx->isEatenFoodPosition(level::kFoodPositions[j]) && !input.showAll) {
            continue; // eaten and hidden: it does not turn either
        }
        if (draw) {
            level.models.food.draw(basic, level.foodMatrices[j]);
        }
        if (!frozen) {
            level.foodSpin[j] = turned(level.foodSpin[j], gameTime);
            level.foodMatrices[j] = glm::rotate(glm::translate(kIdentity, level::kFoodPositions[j]),
                                                level.foodSpin[j], glm::vec3(0, 1, 0));
        }
    }
}

void Game::drawScene(Level& level, PassTimer* passTimer) {
    const LevelShaders& s = level.shaders;
    LevelModels& m = level.models;
    Renderer& renderer = level.renderer;
    const GameStatus& status = *level.status;
    const glm::vec3& light = level::kShadowLight;

    auto tested = [&](const Model& model, const Shader& shader) {
        if (renderer.isVisible(model, kIdentity, input.cullingOff)) {
            model.draw(shader, kIdentity);
        }
    };
    auto atBody = [&](const Model& model, size_t body, const Shader& shader) {
        if (body < dynamicBodies.size() && dynamicBodies[body] != nullptr) {
            model.draw(shader, physx->globalPose(dynamicBodies[body]));
        }
    };
    auto crates = [&](const Shader& shader) {
        atBody(m.box01, 3, shader);
        atBody(m.box02, 4, shader);
        atBody(m.box03, 5, shader);
        atBody(m.box04, 6, shader);
    };
    // Paused, the characters stay in view in the pose they stopped in; an outcome board hides them.
    const bool charactersShown = !status.frozen || status.outcome == Outcome::Playing;
    auto character = [&status, this](AnimatedModel& model, const Shader& shader,
                                     const glm::mat4& matrix) {
        model.refreshBoneLocations(shader);
        if (!status.frozen) {
            model.poseAt(poseTime); // posed once, by the first of the frame's passes
        }
        model.drawHeldPose(shader, matrix);
    };

    const QualityPreset& preset = qualityPreset(settings.quality);
    fitRenderTargets(level.bloom, level.shadowMap, renderer, preset);

    ScopedPassTime passTime(passTimer, RenderPass::Shadow);
    // 8. Shadow pass set-up. The grey clear colour stays for every clear of the frame. The light
    //    stands still: a cheaper quality keeps the cube of a frame or two before.
    level.shadowMap.buildFaceMatrices(light);
    glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
    if (level.shadowMap.redrawDue(preset.shadowInterval)) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        reportIncompleteFramebuffer(kShadowFramebufferLine);
        level.shadowMap.beginDepthPass(s.depth, light);

        // 9. Shadow casters, culled by the camera's view like everything else.
        for (const Model* caster :
             {&m.path01, &m.path02, &m.path03, &m.floorRoom, &m.container, &m.woodenElements}) {
            tested(*caster, s.depth);
        }
        m.debris2.draw(s.depth, kIdentity);
        tested(m.mineCart, s.depth);
        tested(m.fence, s.depth);
        crates(s.depth);
        if (charactersShown) {
            ShadowMap::beginSkinnedCasters(s.depth);
            character(m.oskra, s.depth, level.motherMatrix);
            character(m.bear, s.depth, player->modelMatrix);
            character(m.cowboy, s.depth, level.run.cowboyMatrix());
        }
    }

    // 10.-11. Back to the scene's size (the window's, or its share of it), then into the bloom
    //        scene target.
    ShadowMap::endDepthPass(level.bloom.targetWidth, level.bloom.targetHeight);
    passTime.next(RenderPass::Scene);
    level.bloom.bindForScene();
    if (input.wireframe) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }

    // 13. Life bar or outcome board.
    const OverlayModels overlays{
        &m.gameOver, &m.win, &m.lifeBar, {&m.gameOverFell, &m.gameOverHazard, &m.gameOverCowboy}};
    const LifeFeedback& life = level.run.lifeFeedback;
    drawOverlays(renderer, s.basic, overlays, status, input.showAll, {life.trail, life.glow});

    // 14. The shadowed level.
    renderer.setupShadowedLighting(s.multipleLightShadow, light, settings.shadow, shadowFar,
                                   level.shadowMap);
    for (const Model* piece :
         {&m.path01, &m.path02, &m.path03, &m.floorRoom, &m.woodenElements, &m.container}) {
        tested(*piece, s.multipleLightShadow);
    }
    m.debris2.draw(s.multipleLightShadow, kIdentity);
    tested(m.mineCart, s.multipleLightShadow);
    tested(m.rails, s.multipleLightShadow);
    tested(m.fence, s.multipleLightShadow);

    // 15. The crates.
    renderer.setupShadowedLighting(s.test, light, settings.shadow, shadowFar, level.shadowMap);
    crates(s.test);

    // 16. The characters, moving or paused.
    renderer.setupShadowedLighting(s.multipleLightShadowBones, light, settings.shadow, shadowFar,
                                   level.shadowMap);
    if (charactersShown) {
        if (!camera->eyeInsideCub) { // its shadow stays
            // Dithered away as the eye comes too close to read it.
            s.multipleLightShadowBones.setFloat("fade", camera->cubFade);
            character(m.bear, s.multipleLightShadowBones, player->modelMatrix);
            s.multipleLightShadowBones.setFloat("fade", 0.0f);
        }
        character(m.oskra, s.multipleLightShadowBones, level.motherMatrix);
        character(m.cowboy, s.multipleLightShadowBones, level.run.cowboyMatrix());
    }

    // 17. Hazard markers and food.
    renderer.setupBasic(s.basic);
    markersAndFood(level, true);

    // 18. Walls and the rock formation, normal-mapped when the settings ask for it.
    const Model* walls[] = {&m.wall01, &m.wall02, &m.wall03, &m.wall04,
                            &m.wall05, &m.wall06, &m.rocks};
    if (settings.normalMap) {
        renderer.setupLighting(s.multipleLightsNormalMap);
        for (const Model* wall : walls) {
            tested(*wall, s.multipleLightsNormalMap);
        }
        if (input.showNormalCube) {
            // The test cube has its own program, with its normal map on a unit of its own.
            renderer.setupShadowedLighting(s.test, light, settings.shadow, shadowFar,
                                           level.shadowMap);
            tested(m.normalCube, s.test);
        }
    } else {
        renderer.setupLighting(s.multipleLight);
        for (const Model* wall : walls) {
            tested(*wall, s.multipleLight);
        }
        if (input.showNormalCube) {
            tested(m.normalCube, s.multipleLight);
        }
        crates(s.multipleLight);
    }

    // 19. Lamps, the way's own lights and edge marks, and loose rocks.
    renderer.setupLighting(s.multipleLight);
    tested(m.multipleLights, s.multipleLight);
    tested(m.wayMarks, s.multipleLight);
    atBody(m.smallRock01, 0, s.multipleLight);
    atBody(m.smallRock02, 1, s.multipleLight);
    atBody(m.smallRock03, 2, s.multipleLight);

    // 20.-21. Wireframe never reaches the composite; bloom into the window.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    passTime.stop();
    BloomTargets::unbind();
    s.bloomFinal.use();
    s.bloomFinal.setFloat("hurtFlash",
                          level.run.lifeFeedback.flash * flashShare(input.options.access.flash));
    level.bloom.blurAndComposite(s.blur, s.bloomFinal, passTimer);
    BloomTargets::unbind();
    glFlush();
}

void Game::restart(Level& level) {
    physx->steps = StepClock();
    level.run.hazardTimer = 0.0f;
    level.run.outcomeHandled = false;
    player->respawn();
    input.walkingOn = false;
    // A new game starts behind the cub, even when the free camera was flying.
    input.freeCamera = false;
    camera->resetFollowView();
    forgetPointer(input);
    physx->resetTriggerState();
    level.status = std::make_unique<GameStatus>();
    input.status = level.status.get();
    physx->setStatus(level.status.get());
    level.run.cowboy.reset();
    level.run.lifeFeedback.reset(level.status->life);
    level.sounds.music.stopAll();
    level.sounds.music.play(kMusicFile, true);
    // The bodies were built where they stand in the level, so the identity pose is their start.
    for (btRigidBody* body : dynamicBodies) {
        if (body != nullptr) {
            physx->setGlobalPose(body, kIdentity);
        }
    }
    input.restartRequested = false;
}
