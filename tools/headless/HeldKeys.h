#pragma once
// A keyboard whose held keys the caller sets directly: tests, benchmarks and tools drive the game
// through it in place of the window's real keys.
#include "physics/KeyPoller.h"

#include <functional>
#include <set>

class HeldKeys : public KeyPoller {
public:
    bool isPressed(int key) const override {
        if (whenRead) {
            whenRead();
        }
        return held.count(key) != 0;
    }
    void press(int key) { held.insert(key); }
    void release(int key) { held.erase(key); }
    void releaseAll() { held.clear(); }

    std::set<int> held;
    // Called whenever the game reads a key: at least once before each of the cub's moves, so a
    // watcher sees the cub between the moves of one long frame, not only at the frame's end.
    std::function<void()> whenRead;
};
