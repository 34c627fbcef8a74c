#pragma once
// The choices the options menu offers beyond the start-up settings: sound levels, mouse and pad
// feel, the keys, the frame-rate cap and the first-minute hints. Every default leaves the game
// exactly as it plays without them. The window size, full screen, brightness, shadows and normal
// mapping stay in Settings; master volume, mute and vertical sync are the InputState's own.
#include "app/input/KeyBindings.h"
#include "app/input/PadInput.h"
#include "app/options/AccessibilityOptions.h"
#include "app/options/AssistOptions.h"

#include <iosfwd>
#include <string>
#include <vector>

class INIReader;
struct InputState;
struct Settings;
class SettingsFile;

struct PlayerOptions {
    float musicVolume = 1.0f;      // share of the master volume for the music
    float effectsVolume = 1.0f;    // for the snore and the jingles
    float mouseSensitivity = 1.0f; // times the camera's own degrees per pixel
    bool invertMouseY = false;
    PadTuning pad;
    KeyBindings keys;
    int frameCap = 0; // frames per second at most; 0: as fast as it goes
    bool hints = true;
    bool escapeOpensMenu = false; // for players who expect Escape to pause; off, it quits
    AccessibilityOptions access;
    AssistOptions assist;
};

// The ranges the menu offers and the file may hold.
inline constexpr float kMinMouseSensitivity = 0.25f;
inline constexpr float kMaxMouseSensitivity = 4.0f;
inline constexpr float kMinPadLookRate = 30.0f;
inline constexpr float kMaxPadLookRate = 360.0f;
inline constexpr float kMinDeadZoneScale = 0.5f;
inline constexpr float kMaxDeadZoneScale = 2.5f;
inline constexpr float kMaxBrightness = 1.0f;
inline constexpr int kFrameCaps[] = {0, 30, 60, 120, 144, 240};

// Reads the options (and the master volume, mute and vertical sync) from a settings file's text
// into `input`. A value out of range or unreadable keeps its default with one warning line, as the
// start-up settings do; an unknown key name for an action keeps that action's default key, and so
// does a key another action already has.
void readPlayerOptions(const std::string& iniText, InputState& input, std::ostream& out);
// The same warning line and true / false reading, for option groups read in files of their own.
void warnUnusableOption(std::ostream& out, const char* section, const char* key,
                        const std::string& value, const std::string& fallback);
void readOptionBool(const INIReader& ini, const char* section, const char* key, bool& value,
                    std::ostream& out);

// One choice as the file holds it.
struct ChoiceLine {
    std::string section;
    std::string key;
    std::string value;
    bool operator==(const ChoiceLine& other) const {
        return section == other.section && key == other.key && value == other.value;
    }
};

// Every choice the menu and the hotkeys change, as lines of the file, in the file's order.
std::vector<ChoiceLine> playerChoiceLines(const InputState& input, const Settings& settings);

// Puts every choice the menu offers into the file, leaving its other lines as they are.
void writePlayerChoices(SettingsFile& file, const InputState& input, const Settings& settings);
