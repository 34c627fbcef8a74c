#include "app/Cowboy.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {
constexpr float kDegToRad = 0.017453292f;
}

glm::mat4 Cowboy::startMatrix() {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), startTrack());
    m = glm::scale(m, glm::vec3(0.2f));
    m = glm::rotate(m, 90.0f * kDegToRad, glm::normalize(glm::vec3(-1.0f, 0.0f, 0.0f)));
    m = glm::rotate(m, 90.0f * kDegToRad, glm::normalize(glm::vec3(0.0f, 0.0f, -1.0f)));
    return m;
}

Cowboy::Box Cowboy::triggerBox() const {
    const float x = track.x;
    if (x < -0.3f) {
        return {glm::vec3(0.3f, track.y, track.z), glm::vec3(0.1f, 0.9f, 0.3f)};
    }
    if (x > 4.0f) {
        return {glm::vec3(-4.0f, track.y, track.z), glm::vec3(0.1f, 0.9f, 0.1f)};
    }
    return {glm::vec3(-x, track.y, track.z), glm::vec3(0.1f, 0.9f, 0.3f)};
}

void Cowboy::walk(float deltaTime) {
    const float x = track.x;
    // His model walks along its own -y; the placement's scale and turns make that 4 units per
    // second along world -x on the way out and +x on the way back.
    if (x < kTurnX && !returning && deltaTime < 1.0f) {
        matrix = glm::translate(matrix, glm::vec3(0.0f, -20.0f * deltaTime, 0.0f));
        track.x = x + 10.0f * deltaTime;
        if (track.x > kTurnX) {
            matrix = glm::rotate(matrix, 180.0f * kDegToRad, glm::vec3(0.0f, 0.0f, 1.0f));
            returning = true;
        }
    } else if (x > kHomeX && returning && deltaTime < 1.0f) {
        matrix = glm::translate(matrix, glm::vec3(0.0f, -20.0f * deltaTime, 0.0f));
        track.x = x - 10.0f * deltaTime;
        if (track.x < kHomeX) {
            matrix = glm::rotate(matrix, 180.0f * kDegToRad, glm::vec3(0.0f, 0.0f, -1.0f));
            returning = false;
        }
    }
}

void Cowboy::reset() {
    track = startTrack();
    returning = false;
    matrix = startMatrix();
}
