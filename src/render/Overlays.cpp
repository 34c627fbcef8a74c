/*
 * Draws the end boards and the life bar with the basic program, each one only when it is selected
 * and its model is present.
 */
#include "render/Overlays.h"

#include "model/Model.h"
#include "physics/Camera.h"
#include "render/Renderer.h"
#include "render/Shader.h"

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
        // Life 100 draws the whole bar and life 40 draws it at 0.4.
        const float fraction = static_cast<float>(status.life) / 100.0f;
        models.lifeBar->draw(basic, renderer.camera->lifeBarMatrix(fraction));
    }
}
