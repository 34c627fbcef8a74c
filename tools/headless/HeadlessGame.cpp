/*
 * Runs the game without a visible window: the constructor builds it and hands the physics and the
 * player a simulated clock, and each frame advances that clock by its own length before stepping
 * the level. Key and cursor events go through the same routing functions the window uses, while
 * held keys are tracked in `keys`. Turning is done only as mouse movement, worked out from the
 * camera's yaw, pitch and sensitivity. `setUpLevel` must run before any frame or status call,
 * since those use `level`.
 */
#include "HeadlessGame.h"

#include "app/input/KeyRouting.h"
#include "physics/Physx.h"
#include "physics/camera/Camera.h"
#include "physics/player/Player.h"

#include <GLFW/glfw3.h>
#include <cmath>
#include <fstream>
#include <glm/geometric.hpp>
#include <sstream>

std::map<std::string, std::vector<glm::vec2>> loadRoutes(const std::string& path) {
    std::map<std::string, std::vector<glm::vec2>> routes;
    std::ifstream in(path);
    std::string line;
    std::string current;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            // The name runs from after '[' up to ']': "[mother]" has ']' at 7, giving length 6 and
            // "mother"; without ']' the length wraps round, and the rest of the line is taken.
            current = line.substr(1, line.find(']') - 1);
            continue;
        }
        std::istringstream fields(line);
        glm::vec2 p;
        // Lines that do not start with two numbers add no point.
        if (fields >> p.x >> p.y) {
            routes[current].push_back(p);
        }
    }
    return routes;
}

HeadlessGame::HeadlessGame(int width, int height) : game(createGame()) {
    if (width > 0 && height > 0) {
        game->settings.width = width;
        game->settings.height = height;
    }
    // Both clocks read `clockSeconds` through `this`, so game time moves only as frames add to it.
    game->physx->clock = [this] { return static_cast<float>(clockSeconds); };
    game->player->clock = [this] { return static_cast<float>(clockSeconds); };
}

HeadlessGame::~HeadlessGame() {
    if (level != nullptr) {
        game->shutDown(*level);
    }
}

void HeadlessGame::setUpLevel() {
    level = std::make_unique<Level>();
    game->setUpLevel(*level, false);
    // The very first cursor event only records where the mouse is.
    moveMouse();
}

void HeadlessGame::frameOf(float seconds, bool draw) {
    // The clock moves first, so the frame sees its own end time.
    clockSeconds += seconds;
    game->frame(*level, keys, FrameOptions{draw, seconds, clockSeconds, demo});
}

void HeadlessGame::frames(int count, bool draw) {
    for (int i = 0; i < count; ++i) {
        frame(draw);
    }
}

void HeadlessGame::keyEvent(int key, int action) {
    if (action == GLFW_RELEASE) {
        keys.release(key);
    } else {
        keys.press(key);
    }
    // The window's own route: the player's bindings, the game's keys, then the menu if open.
    routeKeyEvent(game->input, key, action, keys, *this);
}

void HeadlessGame::tap(int key) {
    keyEvent(key, GLFW_PRESS);
    keyEvent(key, GLFW_RELEASE);
}

glm::vec3 HeadlessGame::cubPosition() const {
    return game->player->position;
}

void HeadlessGame::moveMouse() {
    handleCursor(game->input, mouseX_, mouseY_);
}

void HeadlessGame::moveMouseBy(double dx, double dy) {
    // The game forgets the pointer on a restart (and on capture, mode and focus changes): like
    // a real mouse, the pointer first reports where it rests, then where it moved.
    if (game->input.firstMouse) {
        moveMouse();
    }
    mouseX_ += dx;
    mouseY_ += dy;
    moveMouse();
}

void HeadlessGame::faceTowards(const glm::vec2& point) {
    const glm::vec3 p = cubPosition();
    const float wanted = glm::degrees(std::atan2(point.y - p.z, point.x - p.x));
    // Wrapped to the shorter way round: wanted 170 and yaw -170 give 340, which becomes -20.
    float turn = std::fmod(wanted - game->camera->yaw, 360.0f);
    if (turn > 180.0f) {
        turn -= 360.0f;
    } else if (turn < -180.0f) {
        turn += 360.0f;
    }
    // Degrees divided by sensitivity give the horizontal mouse distance that makes this turn.
    moveMouseBy(turn / game->camera->mouseSensitivity, 0.0);
}

void HeadlessGame::lookDown(float degrees) {
    moveMouseBy(0.0, (game->camera->pitch + degrees) / game->camera->mouseSensitivity);
}

bool HeadlessGame::walkRoute(const std::vector<glm::vec2>& points, int maxFrames, float reach) {
    size_t next = 0;
    keyEvent(GLFW_KEY_W, GLFW_PRESS);
    // A reached point still uses up one pass of the budget, without running a frame.
    for (int f = 0; f < maxFrames && next < points.size() && !status().frozen; ++f) {
        const glm::vec3 p = cubPosition();
        // Reach is measured on the ground plane only, with x and z; height is ignored.
        if (glm::length(glm::vec2(p.x, p.z) - points[next]) < reach) {
            ++next;
            continue;
        }
        faceTowards(points[next]);
        frame();
    }
    keyEvent(GLFW_KEY_W, GLFW_RELEASE);
    // True only when every point was reached.
    return next == points.size();
}
