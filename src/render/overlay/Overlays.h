#pragma once
// The boards and the life bar: ordinary textured models drawn unlit with Shader/basic.shader, in
// the scene and through bloom. The boards stand below the level; the life bar hangs before the eye.
#include "physics/GameStatus.h"
#include "render/overlay/OverlayLayout.h"

class Model;
class Renderer;
class Shader;

struct OverlayModels {
    const Model* gameOver = nullptr;
    const Model* win = nullptr;
    const Model* lifeBar = nullptr;
    // Plaques on the game-over board saying why: fell, hazard, cowboy (by LossCause 1 to 3).
    const Model* lossReasons[3] = {nullptr, nullptr, nullptr};
};

// The plaque for a loss cause, or none when the cause is unknown.
const Model* lossReasonModel(const OverlayModels& models, LossCause cause);

// How the life bar shows a change: the life fraction a red trail still reaches behind the bar
// after a hit, and how much the bar glows after eating (0 ... 1).
struct LifeBarLook {
    float trail = 0.0f;
    float glow = 0.0f;
};

// setupBasic on basic, then the overlays selectOverlays picks; the life bar shrinks with life
// (0 ... 100) along its own z axis. A lost game's board carries the plaque of its cause.
void drawOverlays(const Renderer& renderer, const Shader& basic, const OverlayModels& models,
                  const GameStatus& status, bool showAll, const LifeBarLook& look = {});
