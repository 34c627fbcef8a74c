#include "physics/step/StepLoop.h"

#include "physics/GameStatus.h"
#include "physics/Physx.h"
#include "physics/player/Player.h"
#include "physics/step/StepClock.h"
#include "physics/step/StepInputs.h"

int runFrameSteps(Physx& physx, Player& player, const KeyPoller& keys, float frameTime,
                  bool cubMoves, const std::function<void(float stepSize)>& alsoEachStep,
                  StepInputs* inputs, const std::function<void()>& afterEachStep) {
    const int stepsRun = physx.stepSimulation(
        frameTime,
        [&](float stepSize) {
            StepInput input{&keys, cubMoves};
            if (inputs != nullptr) {
                input = inputs->beginStep(keys, cubMoves);
            }
            if (input.cubMoves) {
                player.update(*input.keys, stepSize);
            } else {
                player.standStill(*input.keys);
            }
            if (alsoEachStep) {
                alsoEachStep(stepSize);
            }
        },
        [&] {
            if (afterEachStep) {
                afterEachStep();
            }
            if (inputs != nullptr) {
                inputs->endStep();
            }
            // The step that won or lost the game is the frame's last, at every frame rate: no cub
            // walks on, eats or falls after its outcome because the frame happened to be long.
            return physx.status == nullptr || physx.status->outcome == Outcome::Playing;
        });
    player.blendForDrawing(drawBlend(physx.steps, physx.stepSize));
    return stepsRun;
}
