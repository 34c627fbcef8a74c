#pragma once
// The game's step loop, the one the frame runs and the tests drive: a frame's time becomes fixed
// physics steps (StepClock.h); in each the cub moves on the keys, or stays where it is while the
// free camera flies, and then the world steps. Afterwards the cub is placed for drawing between
// its last two steps. Whatever else of the level moves on the steps joins in through
// alsoEachStep, after the cub's move; the rules that judge a step's result (a fall) join in through
// afterEachStep, once the world has stepped. A demo being recorded or played sees every step
// through `inputs`, which may replace the keys the cub polls (StepInputs.h), and sees each step's
// end after afterEachStep. The step that brings the game's outcome is the frame's last.
#include <functional>

class KeyPoller;
class StepInputs;
class Physx;
class Player;

// Returns how many steps ran.
int runFrameSteps(Physx& physx, Player& player, const KeyPoller& keys, float frameTime,
                  bool cubMoves, const std::function<void(float stepSize)>& alsoEachStep = {},
                  StepInputs* inputs = nullptr, const std::function<void()>& afterEachStep = {});
