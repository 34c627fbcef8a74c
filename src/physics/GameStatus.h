#pragma once
// The state of one game from spawn to outcome. The frame loop and the physics world share one
// instance; a restart replaces it with a fresh one.
#include <cstdint>

enum class Outcome : int32_t { Playing = 0, Won = 1, Lost = 2 };

struct GameStatus {
    Outcome outcome = Outcome::Playing;
    int32_t life = 100; // kept in 0 ... 100
    bool frozen = false; // paused, or an outcome is being shown
};
