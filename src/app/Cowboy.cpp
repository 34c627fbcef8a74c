#include "app/Cowboy.h"

#include <algorithm>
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

void Cowboy::stride(float trackDistance) {
    // His model walks along its own -y: two local units per unit of track, which the placement's
    // scale and turns make 0.4 world units along -x on the way out and +x on the way back.
    matrix = glm::translate(matrix, glm::vec3(0.0f, -2.0f * trackDistance, 0.0f));
    track.x += returning ? -trackDistance : trackDistance;
}

void Cowboy::walk(float deltaTime) {
    if (deltaTime >= 1.0f) {
        return;
    }
    const float x = track.x;
    const float step = kTrackSpeed * deltaTime;
    if (!returning && x < kTurnX) {
        if (x + step < kTurnX) {
            stride(step);
            return;
        }
        // He turns at the end of his beat and walks the rest of the step back, at any frame rate.
        stride(kTurnX - x);
        matrix = glm::rotate(matrix, 180.0f * kDegToRad, glm::vec3(0.0f, 0.0f, 1.0f));
        returning = true;
        track.x = kTurnX;
        stride(std::min(x + step - kTurnX, kTurnX - kHomeX));
    } else if (returning && x > kHomeX) {
        if (x - step > kHomeX) {
            stride(step);
            return;
        }
        stride(x - kHomeX);
        matrix = glm::rotate(matrix, 180.0f * kDegToRad, glm::vec3(0.0f, 0.0f, -1.0f));
        returning = false;
        track.x = kHomeX;
        stride(std::min(kHomeX - (x - step), kTurnX - kHomeX));
    }
}

void Cowboy::reset() {
    track = startTrack();
    returning = false;
    matrix = startMatrix();
}
