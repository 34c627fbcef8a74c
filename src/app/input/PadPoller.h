#pragma once
// The one way game logic reads a gamepad. The window library supplies the first connected pad in
// its standard layout; tests supply their own, so the pad's rules run without a device.

inline constexpr int kPadAxes = 6;
inline constexpr int kPadButtons = 15;

// One reading of a pad, indexed like GLFW's gamepad state (GLFW_GAMEPAD_AXIS_*, _BUTTON_*).
struct PadState {
    // Sticks from -1 to 1, y growing downwards; triggers from -1 (released) to 1.
    float axes[kPadAxes] = {0.0f, 0.0f, 0.0f, 0.0f, -1.0f, -1.0f};
    bool buttons[kPadButtons] = {};
};

class PadPoller {
public:
    virtual ~PadPoller() = default;
    // Fills `state` and returns true when a pad is connected; false leaves it untouched.
    virtual bool poll(PadState& state) const = 0;
};

// The first joystick the window library knows as a gamepad, looked up afresh on every poll so a
// pad plugged in or pulled out while the game runs is picked up or let go at once.
class GlfwPadPoller : public PadPoller {
public:
    bool poll(PadState& state) const override;
};
