/*
 * Holds one key per action in an array indexed by KeyAction, checked against a fixed table of each
 * action's default and second keys. bind, swap and assign change the array while keeping Escape on
 * Quit and refusing reserved keys and duplicates. gameKeyFor and pressedKeyFor translate between a
 * key the player presses and the default key the rules are written for, one in each direction.
 */
#include "app/input/KeyBindings.h"

#include <GLFW/glfw3.h>
#include <utility>

namespace {
// Indexed by static_cast<int>(KeyAction), so the rows must stay in the enum's order; a second key
// of -1 means none.
constexpr KeyActionInfo kActions[kKeyActionCount] = {
    {GLFW_KEY_W, GLFW_KEY_UP, "walk_forward", "Walk away from the camera", "Left stick, D-pad"},
    {GLFW_KEY_S, GLFW_KEY_DOWN, "walk_back", "Walk towards the camera", "Left stick, D-pad"},
    {GLFW_KEY_A, GLFW_KEY_LEFT, "walk_left", "Walk left", "Left stick, D-pad"},
    {GLFW_KEY_D, GLFW_KEY_RIGHT, "walk_right", "Walk right", "Left stick, D-pad"},
    {GLFW_KEY_SPACE, -1, "jump", "Jump; fly up (free camera)", "A"},
    {GLFW_KEY_X, -1, "fly_down_or_quit", "Quit after an outcome; fly down", "B"},
    {GLFW_KEY_1, -1, "show_hazards", "Show the hidden hazards", "Y"},
    {GLFW_KEY_2, -1, "pause", "Pause and open the menu / resume", "Start"},
    {GLFW_KEY_F2, -1, "restart", "Restart at any time", "Back"},
    {GLFW_KEY_ENTER, GLFW_KEY_KP_ENTER, "restart_after_outcome", "After an outcome: restart",
     "A or Start"},
    {GLFW_KEY_M, -1, "mute", "Mute / unmute", ""},
    {GLFW_KEY_RIGHT_BRACKET, GLFW_KEY_KP_ADD, "volume_up", "Volume up", "RB"},
    {GLFW_KEY_SLASH, GLFW_KEY_KP_SUBTRACT, "volume_down", "Volume down", "LB"},
    {GLFW_KEY_F1, -1, "full_screen", "Full screen / windowed", ""},
    {GLFW_KEY_F3, -1, "frame_times", "Frame-time overlay on / off", ""},
    {GLFW_KEY_F6, -1, "test_cube", "Show the normal-mapped test cube", ""},
    {GLFW_KEY_F7, -1, "vertical_sync", "Vertical sync on / off", ""},
    {GLFW_KEY_F8, -1, "culling_off", "Frustum culling off / on", ""},
    {GLFW_KEY_F9, -1, "show_all", "Show everything", ""},
    {GLFW_KEY_F10, -1, "wireframe", "Wireframe", ""},
    {GLFW_KEY_F11, -1, "free_camera", "Free-flying camera", ""},
    {GLFW_KEY_ESCAPE, -1, "quit", "Quit", ""},
};

} // namespace

bool isReservedKey(int key) {
    // Everything below Space counts as no key, which includes GLFW's unknown key, -1.
    if (key == GLFW_KEY_BACKSPACE || key < GLFW_KEY_SPACE) {
        return true;
    }
    for (const KeyActionInfo& info : kActions) {
        if (info.secondKey == key) {
            return true;
        }
    }
    return false;
}

const KeyActionInfo& keyActionInfo(KeyAction action) {
    return kActions[static_cast<int>(action)];
}

KeyBindings::KeyBindings() {
    restoreDefaults();
}

void KeyBindings::restoreDefaults() {
    for (int i = 0; i < kKeyActionCount; ++i) {
        keys_[i] = kActions[i].defaultKey;
    }
}

bool KeyBindings::allDefault() const {
    for (int i = 0; i < kKeyActionCount; ++i) {
        if (keys_[i] != kActions[i].defaultKey) {
            return false;
        }
    }
    return true;
}

bool KeyBindings::assign(const std::array<int, kKeyActionCount>& keys) {
    // Quit must keep Escape, and since all keys must then differ, no other action can hold Escape
    // either. Nothing changes unless the whole set passes.
    if (keys[static_cast<int>(KeyAction::Quit)] != GLFW_KEY_ESCAPE) {
        return false;
    }
    for (int i = 0; i < kKeyActionCount; ++i) {
        if (isReservedKey(keys[i])) {
            return false;
        }
        for (int j = 0; j < i; ++j) {
            if (keys[i] == keys[j]) {
                return false;
            }
        }
    }
    keys_ = keys;
    return true;
}

BindResult KeyBindings::bind(KeyAction action, int key, KeyAction* conflict) {
    const int index = static_cast<int>(action);
    // Checked first, so asking Quit for Escape again gives Unchanged, not Reserved.
    if (keys_[index] == key) {
        return BindResult::Unchanged;
    }
    // Escape quits, whatever else the player moves.
    if (isReservedKey(key) || action == KeyAction::Quit || key == GLFW_KEY_ESCAPE) {
        return BindResult::Reserved;
    }
    // The action's own slot cannot match here, as its key differs. With distinct bindings, at most
    // one other action holds the key.
    for (int i = 0; i < kKeyActionCount; ++i) {
        if (keys_[i] == key) {
            if (conflict != nullptr) {
                *conflict = static_cast<KeyAction>(i);
            }
            return BindResult::Taken;
        }
    }
    keys_[index] = key;
    return BindResult::Bound;
}

void KeyBindings::swap(KeyAction a, KeyAction b) {
    // Keeps Escape on Quit; any other pair trades keys, and swapping an action with itself changes
    // nothing.
    if (a == KeyAction::Quit || b == KeyAction::Quit) {
        return;
    }
    std::swap(keys_[static_cast<int>(a)], keys_[static_cast<int>(b)]);
}

// Example: with Jump moved to J, pressing J gives Space. Pressing Space, now unbound, gives -1
// unless another action was moved onto it. Keys that are no action's default, such as Up or
// Backspace, come back unchanged.
int KeyBindings::gameKeyFor(int pressedKey) const {
    for (int i = 0; i < kKeyActionCount; ++i) {
        if (keys_[i] == pressedKey) {
            return kActions[i].defaultKey;
        }
    }
    for (const KeyActionInfo& info : kActions) {
        if (info.defaultKey == pressedKey) {
            return -1; // its action moved to another key
        }
    }
    return pressedKey;
}

// The inverse lookup: with Jump on J, asking about Space asks about J. Keys that are no action's
// default, such as the arrows, are asked about as themselves.
int KeyBindings::pressedKeyFor(int gameKey) const {
    for (int i = 0; i < kKeyActionCount; ++i) {
        if (kActions[i].defaultKey == gameKey) {
            return keys_[i];
        }
    }
    return gameKey;
}
