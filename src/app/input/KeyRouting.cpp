/*
 * Sends each window key event either to a menu capturing a key, or through the bindings to
 * handleKey and then to a menu that was open.
 */
#include "app/input/KeyRouting.h"

#include "app/input/InputHandling.h"
#include "app/input/InputState.h"
#include "app/input/KeyBindings.h"
#include "app/menu/GameMenu.h"

#include <GLFW/glfw3.h>

void routeKeyEvent(InputState& input, int pressedKey, int action, const KeyPoller& keyboard,
                   WindowControl& window) {
    GameMenu* menu = input.menu;
    // Only presses are captured; releases and repeats are dropped, and Escape falls through to the
    // normal path.
    if (menu != nullptr && menu->capturing() && pressedKey != GLFW_KEY_ESCAPE) {
        if (action == GLFW_PRESS) {
            menu->captureKey(pressedKey);
        }
        return;
    }
    const ReboundKeys rebound(keyboard, input.options.keys);
    const KeysAndPad keys(rebound, input.pad);
    // Sampled before handleKey runs, so the menu gets this event only if it was open when the
    // event arrived.
    const bool menuWasOpen = menu != nullptr && menu->isOpen();
    // A key whose action moved elsewhere still counts as "another key" for the held bindings.
    const int gameKey = input.options.keys.gameKeyFor(pressedKey);
    handleKey(input, gameKey, action, keys, window);
    if (menuWasOpen && gameKey >= 0) {
        menu->handleKey(gameKey, action);
    }
}
