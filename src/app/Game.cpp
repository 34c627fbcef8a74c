#include "app/Game.h"

#include "app/GlfwKeyPoller.h"
#include "app/Level.h"
#include "app/Window.h"
#include "physics/Camera.h"
#include "physics/GameStatus.h"
#include "physics/Physx.h"
#include "physics/Player.h"

#include <GLFW/glfw3.h>
#include <glad/gl.h>
#include <iostream>

Game* createGame(const std::string& settingsPath) {
    // Lives until the process ends; never freed.
    auto* game = new Game();
    game->physx = std::make_unique<Physx>();
    game->settings = loadSettings(settingsPath, std::cout);
    game->player = std::make_unique<Player>();
    game->camera = std::make_unique<Camera>(*game->player);
    game->shadowNear = 0.0f;
    game->shadowFar = 100.0f;
    game->deltaTime = 0.0f;
    game->lastFrame = 0.0f;
    game->input.camera = game->camera.get();
    game->input.fullscreen = game->settings.fullscreen;
    game->input.lastX = static_cast<float>(game->settings.width) * 0.5f;
    game->input.lastY = static_cast<float>(game->settings.height) * 0.5f;
    game->input.width = game->settings.width;
    game->input.height = game->settings.height;
    return game;
}

void Game::updateFrameTime() {
    const float now = static_cast<float>(glfwGetTime());
    deltaTime = now - lastFrame;
    lastFrame = now;
}

void Game::refreshInputState() {
    input.window = window;
    input.player = player.get();
    glfwSetKeyCallback(window, onKey);
    glfwSetMouseButtonCallback(window, onMouseButton);
    glfwSetScrollCallback(window, onScroll);
}

void Game::run() {
    // Lives for the whole run; its GL objects go with the context at the end.
    auto level = std::make_unique<Level>();
    setUpLevel(*level, true);
    if (!glfwWindowShouldClose(window)) {
        do {
            const GlfwKeyPoller keyboard(window);
            frame(*level, KeysAndPad(keyboard, input.pad), FrameOptions{});
            glfwSwapBuffers(window);
            glfwPollEvents();
            pollGamepad(window, deltaTime);
        } while (!glfwWindowShouldClose(window));
    }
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
    if (window != nullptr) {
        glfwTerminate();
        window = nullptr;
    }
}
