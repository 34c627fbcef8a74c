#include "render/Overlays.h"

#include "model/Model.h"
#include "physics/Camera.h"
#include "render/Renderer.h"
#include "render/Shader.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {
glm::mat4 boardAt(const glm::vec3& place) {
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

void drawOverlays(const Renderer& renderer, const Shader& basic, const OverlayModels& models,
                  const GameStatus& status, bool showAll) {
    renderer.setupBasic(basic);
    const OverlaySelection shown = selectOverlays(status.outcome, showAll);
    if (shown.gameOver && models.gameOver != nullptr) {
        models.gameOver->draw(basic, gameOverBoardMatrix());
    }
    if (shown.win && models.win != nullptr) {
        models.win->draw(basic, winBoardMatrix());
    }
    if (shown.lifeBar && models.lifeBar != nullptr) {
        const float fraction = static_cast<float>(status.life) / 100.0f;
        models.lifeBar->draw(basic, renderer.camera->lifeBarMatrix(fraction));
    }
}
