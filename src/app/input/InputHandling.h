#pragma once
// What the game does with key, cursor, scroll and mouse-button events. Pure logic: the window
// callbacks forward to these, and tests drive them directly.
//
// Key events mix two kinds of test. "Press" bindings look at this event's key and action. "Held"
// bindings ask whether their key is down at the time of ANY key event, so holding F9 and tapping
// another key flips showAll again, and key repeats flip it on every repeat.
#include <iosfwd>

struct InputState;
class KeyPoller;
class PadPoller;

// The few things a key may ask of the window itself.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual void requestClose() = 0;
    // Full screen on the primary monitor, or windowed at the screen's top-left corner.
    virtual void setFullscreen(bool fullscreen, int width, int height) = 0;
};

void handleKey(InputState& input, int key, int action, const KeyPoller& keys,
               WindowControl& window);
void handleCursor(InputState& input, double xpos, double ypos);
// The next cursor event only records where the pointer is. Capturing or freeing the cursor, a
// change of window mode or focus and a restart move the pointer (or the window under it) without
// the player moving the mouse; the view must not turn by that jump.
void forgetPointer(InputState& input);
// The window gained or lost the focus.
void handleFocus(InputState& input);
void handleScroll(InputState& input, double yoffset);
// Once a frame: the bound keys the pad starts or stops holding go through handleKey as key events
// that see the keyboard's and the pad's keys held together, and its right stick turns the camera
// as the mouse would, for at most kLongestCountedFrame of a long frame.
void handlePad(InputState& input, const PadPoller& pad, const KeyPoller& keyboard,
               WindowControl& window, float deltaTime);
// Returns true when the cursor capture changed; input.cursorFree then tells the new mode.
bool handleMouseButton(InputState& input, int button, int action, std::ostream& out);
