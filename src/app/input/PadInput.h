#pragma once
// The gamepad as a second keyboard: its sticks and buttons hold down the keys they stand for, so
// every rule of the keys applies unchanged (camera-relative walking with a side key winning over
// forward, press and held bindings, what an outcome allows). The right stick turns the camera at
// a rate, through the mouse's path.
//
//   left stick  W A S D                   D-pad      arrow keys
//   A (south)   Space; after an outcome Enter
//   B (east)    nothing; after an outcome X
//   Y (north)   1                         Start      2; after an outcome Enter
//   Back        F2                        LB / RB    / and ] (volume down / up)
//
// A button keeps the key it stood for when it went down until it comes up, so a jump held through
// the win does not restart the game on the next key event. Keys the cub only polls (walking and
// jumping) are held without key events: a thumb on the stick must not flip the pause again while
// Start is down, as another key's event would.
#include "app/input/PadPoller.h"
#include "physics/GameStatus.h"
#include "physics/KeyPoller.h"

#include <functional>
#include <glm/vec2.hpp>
#include <set>

inline constexpr float kWalkDeadZone = 0.3f; // left stick deflection below this walks nowhere
inline constexpr float kLookDeadZone = 0.2f;
inline constexpr float kLookRate = 120.0f; // degrees per second at full right-stick deflection

// The player's choices for the sticks; the defaults are the constants above.
struct PadTuning {
    float lookRate = kLookRate;
    float deadZoneScale = 1.0f; // both sticks' dead zones, scaled together
    bool invertY = false;       // pushing up looks down
};

class PadInput {
public:
    using KeySink = std::function<void(int key, int action)>;

    // Takes this frame's reading (null: no pad connected, so everything is let go). Each bound key
    // the pad starts or stops holding goes to `sink` as a press or release, once the held set
    // already tells the new state; releases come first.
    void update(const PadState* pad, Outcome outcome, const KeySink& sink);
    bool holds(int key) const { return held_.count(key) != 0; }

    float walkDeadZone = kWalkDeadZone;

private:
    std::set<int> held_;
    int latched_[kPadButtons] = {}; // the key a button stands for while down; 0: none
    bool down_[kPadButtons] = {};
};

// A key is down when the keyboard or the pad holds it.
class KeysAndPad : public KeyPoller {
public:
    KeysAndPad(const KeyPoller& keyboard, const PadInput& pad) : keyboard_(keyboard), pad_(pad) {}
    bool isPressed(int key) const override { return keyboard_.isPressed(key) || pad_.holds(key); }

private:
    const KeyPoller& keyboard_;
    const PadInput& pad_;
};

// The walk keys a left stick at (x, y) holds: past the dead zone, each of the eight directions
// covers 45 degrees, so a diagonal holds two keys and a slightly crooked push holds one.
std::set<int> stickKeys(float x, float y, float deadZone = kWalkDeadZone);

// This frame's camera turn in degrees (yaw, pitch) from the right stick: up to kLookRate per
// second, growing from nothing at the dead zone; pushing up looks up.
glm::vec2 padLook(const PadState& pad, float deltaTime, const PadTuning& tuning = PadTuning());
