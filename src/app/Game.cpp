#include "app/Game.h"

#include "app/GameStatus.h"
#include "app/Window.h"
#include "physics/Camera.h"
#include "physics/Physx.h"
#include "physics/Player.h"
#include "render/Shader.h"

#include <GLFW/glfw3.h>
#include <glad/gl.h>
#include <iostream>

Game* createGame() {
    // Lives until the process ends; never freed.
    auto* game = new Game();
    game->physx = std::make_unique<Physx>();
    game->settings = loadSettings(kSettingsPath, std::cout);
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
    GameStatus status;
    input.status = &status;
    input.restartRequested = false;
    createWindow();

    Shader basic("Shader/basic.shader");
    Shader depth("Shader/depth.shader");
    Shader multipleLight("Shader/multipleLight.shader");
    Shader multipleLightsNormalMap("Shader/multipleLightsNormalMap.shader");
    Shader multipleLightShadow("Shader/multipleLightShadow.shader");
    Shader blur("Shader/blur.shader");
    Shader bloomFinal("Shader/bloom_final.shader");
    Shader multipleLightShadowBones("Shader/multipleLightShadowBones.shader");
    Shader test("Shader/Test.shader");
    Shader hud("Shader/hud.shader");

    if (!glfwWindowShouldClose(window)) {
        do {
            glfwSwapInterval(input.vsync ? 1 : 0);
            updateFrameTime();
            refreshInputState();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, settings.width, settings.height);
            glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glfwSwapBuffers(window);
            glfwPollEvents();
        } while (!glfwWindowShouldClose(window));
    }

    basic.destroy();
    bloomFinal.destroy();
    blur.destroy();
    depth.destroy();
    multipleLight.destroy();
    multipleLightsNormalMap.destroy();
    glfwTerminate();
}
