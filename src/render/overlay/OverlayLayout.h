#pragma once
// Which overlays a frame shows and where the two boards stand; pure, so it tests without GL.
#include "physics/GameStatus.h"

#include <glm/mat4x4.hpp>

struct OverlaySelection {
    bool gameOver = false;
    bool win = false;
    bool lifeBar = false;
};

// The board of the game's outcome, the life bar while playing, or all three with showAll.
OverlaySelection selectOverlays(Outcome outcome, bool showAll);

// The boards stand below the level, scaled by 3 about their own origin.
glm::mat4 gameOverBoardMatrix();
glm::mat4 winBoardMatrix();
