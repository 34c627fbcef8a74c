#pragma once
// The one way game logic asks whether a key is down. The window supplies the real keyboard;
// tests and scripted playthroughs supply their own.

class KeyPoller {
public:
    virtual ~KeyPoller() = default;
    virtual bool isPressed(int key) const = 0;
};
