#include "physics/step/StepLoop.h"

#include "physics/Physx.h"
#include "physics/player/Player.h"
#include "physics/step/StepClock.h"
#include "physics/step/StepInputs.h"

int runFrameSteps(Physx& physx, Player& player, const KeyPoller& keys, float frameTime,
                  bool cubMoves, const std::function<void(float stepSize)>& alsoEachStep,
                  StepInputs* inputs) {
    // A step's end is seen when the next begins, or after the last: the world steps in between.
    bool stepOpen = false;
    const int stepsRun = physx.stepSimulation(frameTime, [&](float stepSize) {
        StepInput input{&keys, cubMoves};
        if (inputs != nullptr) {
            if (stepOpen) {
                inputs->endStep();
            }
            input = inputs->beginStep(keys, cubMoves);
            stepOpen = true;
        }
        if (input.cubMoves) {
            player.update(*input.keys, stepSize);
        } else {
            player.standStill();
        }
        if (alsoEachStep) {
            alsoEachStep(stepSize);
        }
    });
    if (stepOpen) {
        inputs->endStep();
    }
    player.blendForDrawing(drawBlend(physx.steps, physx.stepSize));
    return stepsRun;
}
