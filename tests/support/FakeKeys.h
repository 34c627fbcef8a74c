#pragma once
// A keyboard whose held keys the test sets directly.
#include "app/KeyPoller.h"

#include <set>

class FakeKeys : public KeyPoller {
public:
    bool isPressed(int key) const override { return down.count(key) > 0; }
    void press(int key) { down.insert(key); }
    void release(int key) { down.erase(key); }
    void releaseAll() { down.clear(); }

    std::set<int> down;
};
