#pragma once
// Tests that press keys as the player does: each key through the window's own key route, then the
// menu's update (when the test has a menu), as the game's frame runs them. A fixture derives from
// MenuKeysTest and names its input record, held keys, window and menu once its members are made.
#include "HeldKeys.h"
#include "app/input/InputState.h"
#include "app/menu/GameMenu.h"

#include <gtest/gtest.h>
#include <string>

class MenuKeysTest : public ::testing::Test {
public:
    void driveWith(InputState& input, HeldKeys& keyboard, WindowControl& window,
                   GameMenu* menu = nullptr) {
        input_ = &input;
        menu_ = menu;
        keyboard_ = &keyboard;
        window_ = &window;
    }
    // A key event as the window delivers it (press and repeat hold the key, release lets go).
    void event(int key, int action);
    void tap(int key);
    std::string focused() const;
    // Moves the focus down to the row with this label.
    void focusOn(const std::string& label);
    // Moves the focus down to the row with this label and chooses it with Enter.
    void pick(const std::string& label);

private:
    InputState* input_ = nullptr;
    GameMenu* menu_ = nullptr;
    HeldKeys* keyboard_ = nullptr;
    WindowControl* window_ = nullptr;
};
