/*
 * Creates the game object and runs its main loop. createGame builds the physics, settings, player
 * and camera, points input at the camera and layers the options menu's choices from the same
 * settings file over the loaded settings. run sets up a Level and, each frame, reads keys through
 * rebinding and the gamepad, calls frame and draws the menu over it. It then swaps buffers, polls
 * events, lets AutoQuality observe the frame time and closes the window when a demo or timedemo is
 * over, otherwise sleeping for the frame cap. Afterwards it finishes the timings, ends the demo
 * and releases the menu, shaders, bloom targets and physics, terminating GLFW last.
 */
#include "app/Game.h"

#include "app/FrameCap.h"
#include "app/Level.h"
#include "app/Window.h"
#include "app/demo/DemoSession.h"
#include "app/demo/FrameTimes.h"
#include "app/demo/Timedemo.h"
#include "app/input/GlfwKeyPoller.h"
#include "app/menu/MenuLayer.h"
#include "app/options/AutoQuality.h"
#include "app/options/ChangedChoices.h"
#include "app/options/PlayerOptions.h"
#include "app/options/PlayerSettings.h"
#include "app/options/SettingsFile.h"
#include "physics/GameStatus.h"
#include "physics/Physx.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"

#include <GLFW/glfw3.h>
#include <chrono>
#include <cstdlib>
#include <glad/gl.h>
#include <iostream>
#include <thread>

Game* createGame(const std::string& settingsPath) {
    // Lives until the process ends; never freed.
    auto* game = new Game();
    game->physx = std::make_unique<Physx>();
    game->settings = loadSettings(settingsPath, std::cout);
    game->settingsFile = settingsPath;
    game->player = std::make_unique<Player>();
    // The camera is built on the player, so the player must be created first.
    game->camera = std::make_unique<Camera>(*game->player);
    game->shadowNear = 0.0f;
    game->shadowFar = 100.0f;
    game->deltaTime = 0.0f;
    game->lastFrame = 0.0f;
    game->input.camera = game->camera.get();
    // The pointer's last position starts at the centre of the settings' size, for example 640 for
    // a width of 1280.
    game->input.lastX = static_cast<float>(game->settings.width) * 0.5f;
    game->input.lastY = static_cast<float>(game->settings.height) * 0.5f;
    // The options menu's choices live in the same file.
    SettingsFile file;
    std::string problem;
    // If the file does not load, the problem is dropped and the settings from loadSettings stay as
    // they are.
    if (file.load(settingsPath, problem)) {
        readPlayerOptions(file.text(), game->settings, std::cout);
    }
    return game;
}

void Game::updateFrameTime() {
    const float now = static_cast<float>(glfwGetTime());
    // Time since the previous call, for example 2.016 - 2.0 = 0.016 s; the first call measures
    // from lastFrame's starting 0.
    deltaTime = now - lastFrame;
    lastFrame = now;
}

void Game::refreshInputState() {
    // frame calls this every frame when there is a window, so the key, button and scroll handlers
    // see the current window and player.
    input.window = window;
    input.player = player.get();
    glfwSetKeyCallback(window, onKey);
    glfwSetMouseButtonCallback(window, onMouseButton);
    glfwSetScrollCallback(window, onScroll);
}

void Game::run(DemoRun* demo, Timedemo* timedemo) {
    // Lives for the whole run; its GL objects go with the context at the end.
    auto level = std::make_unique<Level>();
    setUpLevel(*level, true);
    MenuLayer menu(*this, *level);
    FrameTimes times(timedemo != nullptr ? &timedemo->record : nullptr);
    // A timedemo times the quality it was given; a player's own choice is theirs.
    AutoQuality autoQuality(timedemo != nullptr ||
                            playerChoseQuality(playerSettingsPath(std::getenv("XDG_CONFIG_HOME"),
                                                                  std::getenv("HOME"))));
    // A window that is already closing skips every frame but still goes through the shutdown
    // below.
    if (!glfwWindowShouldClose(window)) {
        do {
            const double frameStart = glfwGetTime();
            PassTimer* passTimer = times.beginFrame(input.showFrameTimes);
            const GlfwKeyPoller keyboard(window);
            const ReboundKeys rebound(keyboard, input.options.keys);
            const KeysAndPad keys(rebound, input.pad);
            // The -1 values tell frame to read its own clocks: real frame time when fixedDeltaTime
            // is below 0 and glfwGetTime when poseTime is below 0.
            FrameOptions options{true, -1.0f, -1.0, demo, passTimer};
            if (timedemo != nullptr) {
                // One step of the demo per frame, the characters posed on the steps' clock.
                options.fixedDeltaTime = physx->stepSize;
                // For example, with a step size of 0.01, the 120th measured frame poses the
                // characters at 1.2 s.
                options.poseTime = static_cast<double>(times.framesMeasured()) * physx->stepSize;
                options.unthrottled = true;
            }
            frame(*level, keys, options);
            {
                // The menu, the hints and the frame-time overlay go over the finished frame.
                const ScopedPassTime passTime(passTimer, RenderPass::Hud);
                menu.afterFrame(keys, deltaTime, input.showFrameTimes ? &times.window() : nullptr);
            }
            glfwSwapBuffers(window);
            glfwPollEvents();
            pollGamepad(window, deltaTime);
            menu.afterEvents();
            if (!autoQuality.done()) {
                {
                    // A quality chosen for this machine is saved as the player's choice.
                    const ChoiceChange change(settings);
                    autoQuality.observe(deltaTime, settings.quality);
                }
                if (autoQuality.done() && !autoQuality.notice().empty()) {
                    menu.qualityChosen(autoQuality.notice());
                }
            }
            const GameStatus& status = *level->status;
            if (demo != nullptr &&
                demo->over(status.frozen && status.outcome != Outcome::Playing)) {
                glfwSetWindowShouldClose(window, GLFW_TRUE);
            }
            // A frameLimit of 0 or less lets the timedemo run until the window is closed.
            if (timedemo != nullptr && timedemo->frameLimit > 0 &&
                times.framesMeasured() >= timedemo->frameLimit) {
                glfwSetWindowShouldClose(window, GLFW_TRUE);
            }
            // A timedemo draws as fast as it can: no frame cap.
            const double wait = timedemo != nullptr ? 0.0
                                                    : frameCapWait(frameStart, glfwGetTime(),
                                                                   input.options.frameCap);
            if (wait > 0.0) {
                std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            }
        } while (!glfwWindowShouldClose(window));
    }
    // The timings are finished while the window still exists.
    times.finish();
    times.destroy();
    if (timedemo != nullptr) {
        // Read before shutDown, which terminates GLFW and clears the window.
        glfwGetFramebufferSize(window, &timedemo->width, &timedemo->height);
    }
    if (demo != nullptr) {
        demo->runEnds();
    }
    // The menu shuts down first, while GLFW and the level's objects still exist.
    menu.shutDown();
    shutDown(*level);
}

void Game::shutDown(Level& level) {
    LevelShaders& s = level.shaders;
    s.basic.destroy();
    s.bloomFinal.destroy();
    s.blur.destroy();
    s.depth.destroy();
    s.multipleLight.destroy();
    s.multipleLightsNormalMap.destroy();
    level.bloom.releaseTargets();
    physx->releaseAll();
    // The window can be null when the game runs without one; it is cleared after termination so
    // nothing uses it later.
    if (window != nullptr) {
        glfwTerminate();
        window = nullptr;
    }
}
