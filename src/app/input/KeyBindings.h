#pragma once
// The player's keys for the game's actions. Every rule of the game is written against each
// action's own key (W walks, 2 pauses, F2 restarts); a rebound key is translated back to that key
// where the keyboard is read, so every rule applies unchanged to the new key:
//   - a key event of the bound key arrives as an event of the action's own key;
//   - asking whether the action's own key is held asks about the bound key.
// The fixed second keys (the arrows, keypad Enter, keypad + and -) keep their meaning and cannot be
// taken by another action, Backspace stays the menu's "back", and Escape always quits.
#include "physics/KeyPoller.h"

#include <array>

enum class KeyAction {
    WalkForward,
    WalkBack,
    WalkLeft,
    WalkRight,
    Jump,
    FlyDownOrQuit,
    ShowHazards,
    Pause,
    Restart,
    RestartAfterOutcome,
    Mute,
    VolumeUp,
    VolumeDown,
    FullScreen,
    FrameTimes,
    TestCube,
    VerticalSync,
    CullingOff,
    ShowAll,
    Wireframe,
    FreeCamera,
    Quit,
};
inline constexpr int kKeyActionCount = static_cast<int>(KeyAction::Quit) + 1;

struct KeyActionInfo {
    int defaultKey;
    int secondKey;        // fixed, or -1
    const char* fileName; // key in the settings file's [keys] section
    const char* label;    // what the controls screen calls it
    const char* pad;      // the gamepad's control for it, or ""
};
const KeyActionInfo& keyActionInfo(KeyAction action);

// What asking for a key gave.
enum class BindResult {
    Bound,     // done
    Unchanged, // the action had that key already
    Taken,     // another action has it: `conflict` names it; swap or leave it
    Reserved,  // a fixed key: refused
};

class KeyBindings {
public:
    KeyBindings();

    int keyFor(KeyAction action) const { return keys_[static_cast<int>(action)]; }
    // Binds the key unless another action has it (then `conflict` tells which) or it is fixed.
    BindResult bind(KeyAction action, int key, KeyAction* conflict = nullptr);
    // The two actions exchange their keys.
    void swap(KeyAction a, KeyAction b);
    void restoreDefaults();
    // Takes a whole set of keys, one per action, when no two share a key and none is fixed.
    bool assign(const std::array<int, kKeyActionCount>& keys);
    bool allDefault() const;

    // The key the game's rules know for a key the player pressed; -1 when the pressed key is an
    // action's own key that was moved to another key.
    int gameKeyFor(int pressedKey) const;
    // The key the player presses for a key the game's rules ask about.
    int pressedKeyFor(int gameKey) const;

private:
    std::array<int, kKeyActionCount> keys_{};
};

// A key no action may take: a fixed second key, Backspace, or no key at all.
bool isReservedKey(int key);

// The keyboard as the rules see it through the player's bindings.
class ReboundKeys : public KeyPoller {
public:
    ReboundKeys(const KeyPoller& keyboard, const KeyBindings& bindings)
        : keyboard_(keyboard), bindings_(bindings) {}
    bool isPressed(int key) const override {
        return keyboard_.isPressed(bindings_.pressedKeyFor(key));
    }

private:
    const KeyPoller& keyboard_;
    const KeyBindings& bindings_;
};
