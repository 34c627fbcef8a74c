/*
 * Runs one frame's fixed physics steps, before each step moving the cub (or holding it still) and
 * calling the extra hook, then blends the cub's drawn pose by what the step clock has left over.
 */
#include "physics/StepLoop.h"

#include "physics/Physx.h"
#include "physics/Player.h"
#include "physics/StepClock.h"

int runFrameSteps(Physx& physx, Player& player, const KeyPoller& keys, float frameTime,
                  bool cubMoves, const std::function<void(float stepSize)>& alsoEachStep) {
    const int stepsRun = physx.stepSimulation(frameTime, [&](float stepSize) {
        if (cubMoves) {
            player.update(keys, stepSize);
        } else {
            player.standStill();
        }
        if (alsoEachStep) {
            alsoEachStep(stepSize);
        }
    });
    player.blendForDrawing(drawBlend(physx.steps, physx.stepSize));
    return stepsRun;
}
