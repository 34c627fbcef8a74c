#pragma once
// Where a key event from the window goes: while the menu waits for a key to rebind, to the menu
// alone (Escape still quits); otherwise through the player's bindings to the game's key handling,
// and then to the menu when it was open.
struct InputState;
class KeyPoller;
class WindowControl;

// `keyboard` reads the keys as pressed; the bindings and the pad's keys are applied here.
void routeKeyEvent(InputState& input, int pressedKey, int action, const KeyPoller& keyboard,
                   WindowControl& window);
