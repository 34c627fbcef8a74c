#pragma once
// The boards and the life bar: ordinary textured models drawn unlit with Shader/basic.shader, in
// the scene and through bloom. The boards stand below the level; the life bar hangs before the eye.
#include "physics/GameStatus.h"
#include "render/OverlayLayout.h"

class Model;
class Renderer;
class Shader;

struct OverlayModels {
    const Model* gameOver = nullptr;
    const Model* win = nullptr;
    const Model* lifeBar = nullptr;
};

// setupBasic on basic, then the overlays selectOverlays picks; the life bar shrinks with life
// (0 ... 100) along its own z axis.
void drawOverlays(const Renderer& renderer, const Shader& basic, const OverlayModels& models,
                  const GameStatus& status, bool showAll);
