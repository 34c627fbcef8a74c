/*
 * Decides which end-of-game boards and life bar a frame shows, and places the two boards, without
 * touching GL.
 */
#include "render/overlay/OverlayLayout.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {
glm::mat4 boardAt(const glm::vec3& place) {
    // glm::scale right-multiplies, so vertices are scaled first and then moved to place.
    return glm::scale(glm::translate(glm::mat4(1.0f), place), glm::vec3(3.0f));
}
} // namespace

OverlaySelection selectOverlays(Outcome outcome, bool showAll) {
    OverlaySelection shown;
    shown.gameOver = showAll || outcome == Outcome::Lost;
    shown.win = showAll || outcome == Outcome::Won;
    shown.lifeBar = showAll || outcome == Outcome::Playing;
    return shown;
}

glm::mat4 gameOverBoardMatrix() {
    return boardAt({-10.0f, -10.0f, -10.0f});
}

glm::mat4 winBoardMatrix() {
    return boardAt({-10.0f, -10.0f, 0.0f});
}
