#include "physics/step/StepLoop.h"

#include "physics/Physx.h"
#include "physics/player/Player.h"
#include "physics/step/StepClock.h"
#include "physics/step/StepInputs.h"

int runFrameSteps(Physx& physx, Player& player, const KeyPoller& keys, float frameTime,
                  bool cubMoves, const std::function<void(float stepSize)>& alsoEachStep,
                  StepInputs* inputs, const std::function<void()>& afterEachStep) {
    // A step's end is seen when the next begins, or after the last: the world steps in between.
    bool stepOpen = false;
    const auto endStep = [&] {
        if (!stepOpen) {
            return;
        }
        stepOpen = false;
        if (afterEachStep) {
            afterEachStep();
        }
        if (inputs != nullptr) {
            inputs->endStep();
        }
    };
    const int stepsRun = physx.stepSimulation(frameTime, [&](float stepSize) {
        endStep();
        StepInput input{&keys, cubMoves};
        if (inputs != nullptr) {
            input = inputs->beginStep(keys, cubMoves);
        }
        stepOpen = true;
        if (input.cubMoves) {
            player.update(*input.keys, stepSize);
        } else {
            player.standStill();
        }
        if (alsoEachStep) {
            alsoEachStep(stepSize);
        }
    });
    endStep();
    player.blendForDrawing(drawBlend(physx.steps, physx.stepSize));
    return stepsRun;
}
