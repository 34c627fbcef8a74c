#include "render/overlay/Overlays.h"

#include "model/Model.h"
#include "physics/camera/Camera.h"
#include "render/Renderer.h"
#include "render/shader/Shader.h"

#include <glm/gtc/matrix_transform.hpp>

const Model* lossReasonModel(const OverlayModels& models, LossCause cause) {
    const int index = static_cast<int>(cause) - static_cast<int>(LossCause::Fell);
    if (index < 0 || index >= 3) {
        return nullptr;
    }
    return models.lossReasons[index];
}

namespace {
const glm::vec3 kPlainLight(1.0f);
// Drawn in a red of its own, not the green texture tinted (which reads black-green), and darker
// than the bar, so the two differ in brightness as well as hue.
const glm::vec3 kTrailRed(0.78f, 0.06f, 0.04f);
constexpr float kGlowBoost = 0.9f; // a fed bar shines past white into the bloom
// Just behind the bar as seen from the eye, so the bar covers the trail where both are.
constexpr float kTrailBehind = 0.03f;
} // namespace

void drawOverlays(const Renderer& renderer, const Shader& basic, const OverlayModels& models,
                  const GameStatus& status, bool showAll, const LifeBarLook& look) {
    renderer.setupBasic(basic);
    const OverlaySelection shown = selectOverlays(status.outcome, showAll);
    if (shown.gameOver && models.gameOver != nullptr) {
        models.gameOver->draw(basic, gameOverBoardMatrix());
        if (const Model* reason = lossReasonModel(models, status.lossCause)) {
            reason->draw(basic, gameOverBoardMatrix());
        }
    }
    if (shown.win && models.win != nullptr) {
        models.win->draw(basic, winBoardMatrix());
    }
    if (shown.lifeBar && models.lifeBar != nullptr) {
        const float fraction = static_cast<float>(status.life) / 100.0f;
        basic.setVec3("lightColor", kPlainLight * (1.0f + kGlowBoost * look.glow));
        models.lifeBar->draw(basic, renderer.camera->lifeBarMatrix(fraction));
        if (look.trail > fraction) {
            basic.setVec3("lightColor", kPlainLight);
            basic.setVec3("solidColor", kTrailRed);
            basic.setFloat("solidMix", 1.0f);
            models.lifeBar->draw(basic, glm::translate(renderer.camera->lifeBarMatrix(look.trail),
                                                       glm::vec3(kTrailBehind, 0.0f, 0.0f)));
            basic.setFloat("solidMix", 0.0f);
        }
        basic.setVec3("lightColor", kPlainLight);
    }
}
