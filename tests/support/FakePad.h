#pragma once
// A gamepad for the input tests: connected or not, in whatever state the test sets.
#include "app/input/PadPoller.h"

class FakePad : public PadPoller {
public:
    bool poll(PadState& out) const override {
        if (connected) {
            out = state;
        }
        return connected;
    }
    bool connected = true;
    PadState state;
};
