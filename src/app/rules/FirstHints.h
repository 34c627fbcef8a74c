#pragma once
// The first-minute hints: the goal and the few controls a new player needs (hazards, walk, look,
// jump, menu, quit), built from the keys in force. It shows from the start of the game until the
// player has both walked and jumped, or for kHintSeconds at most, then fades out; the options turn
// it off.
#include <string>

class KeyBindings;
class KeyPoller;

inline constexpr float kHintSeconds = 45.0f;
inline constexpr float kHintFadeSeconds = 1.5f;

class FirstHints {
public:
    // Once a frame, with the keys as the game's rules read them.
    void update(const KeyPoller& keys, float deltaTime);
    // 0 (gone) ... 1 (fully shown); 0 whenever the option is off.
    float opacity(bool enabled) const;
    bool walked() const { return walked_; }
    bool jumped() const { return jumped_; }

private:
    float shown_ = 0.0f;   // seconds since the start
    float fading_ = -1.0f; // seconds into the fade; below 0 while not fading
    bool walked_ = false;
    bool jumped_ = false;
};

// Two lines: the goal and the hazards' key, then the controls, with the keys in force.
std::string hintText(const KeyBindings& keys, bool escapeOpensMenu = false);
