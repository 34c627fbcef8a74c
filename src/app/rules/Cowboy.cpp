#include "app/rules/Cowboy.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kPlacementScale = 0.2f;
} // namespace

glm::mat4 Cowboy::startMatrix() {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), startPosition());
    m = glm::scale(m, glm::vec3(kPlacementScale));
    m = glm::rotate(m, 90.0f * kDegToRad, glm::normalize(glm::vec3(-1.0f, 0.0f, 0.0f)));
    m = glm::rotate(m, 90.0f * kDegToRad, glm::normalize(glm::vec3(0.0f, 0.0f, -1.0f)));
    return m;
}

Cowboy::Box Cowboy::triggerBox() const {
    return {position, glm::vec3(kHurtHalfAlong, kHurtHalfUp, kHurtHalfAcross)};
}

void Cowboy::stride(float distance) {
    // His model walks along its own -y, which the placement turns to world -x on the way out and
    // +x once he has turned round.
    matrix = glm::translate(matrix, glm::vec3(0.0f, -distance / kPlacementScale, 0.0f));
    position.x += returning ? distance : -distance;
}

void Cowboy::turn() {
    matrix = glm::rotate(matrix, 180.0f * kDegToRad,
                         returning ? glm::vec3(0.0f, 0.0f, -1.0f) : glm::vec3(0.0f, 0.0f, 1.0f));
    returning = !returning;
}

void Cowboy::step(float seconds) {
    previousMatrix = matrix;
    if (!(seconds > 0.0f)) {
        return;
    }
    const float beat = kHomeX - kFarX;
    // A step longer than his whole beat is cut to it: he never walks past either end.
    float left = std::min(kWalkSpeed * seconds, beat);
    const float ahead = returning ? kHomeX - position.x : position.x - kFarX;
    if (left < ahead) {
        stride(left);
        return;
    }
    stride(ahead);
    position.x = returning ? kHomeX : kFarX; // exactly at the end, whatever the rounding
    left -= ahead;
    turn();
    stride(std::min(left, beat));
}

glm::mat4 Cowboy::drawMatrix(float blend) const {
    // Only the place blends: a turn shows at once, as the steps take it.
    glm::mat4 drawn = matrix;
    const float t = std::clamp(blend, 0.0f, 1.0f);
    drawn[3] = previousMatrix[3] + (matrix[3] - previousMatrix[3]) * t;
    return drawn;
}

void Cowboy::reset() {
    position = startPosition();
    returning = false;
    matrix = startMatrix();
    previousMatrix = matrix;
}
