#pragma once
// The state of one game from spawn to outcome. The frame loop and the physics world share one
// instance; a restart replaces it with a fresh one.
#include <cstdint>

enum class Outcome : int32_t { Playing = 0, Won = 1, Lost = 2 };
// What ended a lost game, for the game-over board.
enum class LossCause : int32_t { None = 0, Fell = 1, Hazard = 2, Cowboy = 3 };

struct GameStatus {
    Outcome outcome = Outcome::Playing;
    int32_t life = 100; // kept in 0 ... 100
    bool frozen = false; // paused, or an outcome is being shown
    // Set with the loss, kept until the next game.
    LossCause lossCause = LossCause::None;
};
