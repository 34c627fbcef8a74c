#pragma once
// The boards and the life bar: ordinary textured models drawn unlit with Shader/basic.shader, in
// the scene and through bloom. The boards stand below the level; the life bar hangs before the eye.
#include "app/GameStatus.h"

#include <glm/mat4x4.hpp>

class Camera;
class Model;
class Renderer;
class Shader;

struct OverlayModels {
    const Model* gameOver = nullptr;
    const Model* win = nullptr;
    const Model* lifeBar = nullptr;
};

struct OverlaySelection {
    bool gameOver = false;
    bool win = false;
    bool lifeBar = false;
};

// Which overlays a frame shows: the board of its outcome, the life bar while playing, or all
// three with showAll.
OverlaySelection selectOverlays(Outcome outcome, bool showAll);

glm::mat4 gameOverBoardMatrix();
glm::mat4 winBoardMatrix();

// setupBasic on basic, then the selected overlays; the life bar shrinks with life (0 ... 100).
void drawOverlays(const Renderer& renderer, const Shader& basic, const OverlayModels& models,
                  const GameStatus& status, bool showAll);
