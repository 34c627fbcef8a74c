#pragma once
// A source of the input each fixed step consumes, in place of the live keys: a demo recorder
// passes the live input through and writes it down, a demo player hands back what was written.
class KeyPoller;

struct StepInput {
    const KeyPoller* keys; // what the cub polls in this step
    bool cubMoves;         // false: the cub stands while the free camera flies
};

class StepInputs {
public:
    virtual ~StepInputs() = default;
    // Before the cub's move in a step, given the input the frame would use.
    virtual StepInput beginStep(const KeyPoller& live, bool cubMoves) = 0;
    // After the world stepped: the step's outcome is known.
    virtual void endStep() = 0;
};
