#pragma once
// The hold-to-walk assist: a press of the walk-forward key (or Up) sets the cub walking forward
// and keeps it walking with the key let go; pressing it again, or the walk-back key, stops it. The
// walk also stops whenever play stops (a pause or the menu, an outcome, a restart), so the cub
// never sets off by itself when play goes on. With the assist off the keys are as held.
#include "physics/KeyPoller.h"

struct InputState;

// A key event as the game's rules know it (after the player's bindings), once the game's own
// handling of it is done.
void holdToWalkKey(InputState& input, int key, int action);
// Once a frame, before the cub moves: the walk ends while play is stopped or the assist is off.
void holdToWalkFrame(InputState& input);

// The keys the cub polls: with the assist on, walk forward is held exactly while walking is on.
class HoldToWalkKeys : public KeyPoller {
public:
    HoldToWalkKeys(const KeyPoller& keys, const InputState& input) : keys_(keys), input_(input) {}
    bool isPressed(int key) const override;

private:
    const KeyPoller& keys_;
    const InputState& input_;
};
