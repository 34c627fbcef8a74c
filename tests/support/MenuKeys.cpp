/*
 * Drives the menu by simulated keys. Each event updates the held keys, goes through the window's
 * key route, then updates the menu if one was given. tap, focusOn and pick are all built on event.
 */
#include "support/MenuKeys.h"

#include "app/input/KeyRouting.h"

#include <GLFW/glfw3.h>

void MenuKeysTest::event(int key, int action) {
    if (action == GLFW_RELEASE) {
        keyboard_->release(key);
    } else {
        keyboard_->press(key);
    }
    routeKeyEvent(*input_, key, action, *keyboard_, *window_);
    if (menu_ != nullptr) {
        menu_->update();
    }
}

void MenuKeysTest::tap(int key) {
    event(key, GLFW_PRESS);
    event(key, GLFW_RELEASE);
}

std::string MenuKeysTest::focused() const {
    // Needs a menu from driveWith. at() throws if the focus index is outside the rows.
    return menu_->items().at(size_t(menu_->focus())).label;
}

void MenuKeysTest::focusOn(const std::string& label) {
    // Makes at most one pass over the rows. If the label is never reached, the assertion below
    // fails instead of looping forever.
    for (size_t i = 0; i < menu_->items().size() && focused() != label; ++i) {
        tap(GLFW_KEY_DOWN);
    }
    ASSERT_EQ(focused(), label);
}

void MenuKeysTest::pick(const std::string& label) {
    focusOn(label);
    tap(GLFW_KEY_ENTER);
}
