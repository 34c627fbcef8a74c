#pragma once
// The player's options, one record of them: the start-up settings read before the window exists
// and every choice the options menu and the hotkeys change (sound levels, mouse and pad feel, the
// keys, the frame-rate cap, the hints, accessibility and assist). Game owns it; the window
// callbacks reach it through InputState. Every default leaves the game exactly as it plays without
// a settings file.
#include "app/input/KeyBindings.h"
#include "app/input/PadInput.h"
#include "app/options/AccessibilityOptions.h"
#include "app/options/AssistOptions.h"
#include "app/options/ChangedChoices.h"
#include "render/QualityPreset.h"

#include <glm/vec3.hpp>
#include <iosfwd>
#include <string>

struct Settings {
    int width = 1600;
    int height = 900;
    bool fullscreen = false;
    bool normalMap = true;
    bool shadow = true;
    int refreshRate = 0;
    glm::vec3 brightness{0.1f, 0.1f, 0.1f};
    Quality quality = Quality::Design; // [graphics] quality: how much each frame costs
    bool vsync = false;
    float masterVolume = 0.1f;
    bool muted = false;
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
    ChangedChoices changed; // which of the above this session changed: what its save writes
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

inline const char* const kSettingsPath = "Assets/settings.ini";

// The largest window side the game opens. Every GL 3.3 (Direct3D 10 class) GPU renders into
// 8192 x 8192 textures and renderbuffers, which the scene and bloom targets of the window's size
// are; an 8K screen (7680 x 4320) fits.
inline constexpr int kMaxWindowSide = 8192;
// The smallest window the game opens: below it the life bar and the boards cannot be made out.
inline constexpr int kMinWindowWidth = 320;
inline constexpr int kMinWindowHeight = 180;

// Reads the eight start-up keys (the window, the shader's, the refresh rate and the quality); the
// other choices are readPlayerOptions' (PlayerOptions.h) and keep their defaults here. A missing
// file prints the warning line and every key keeps its default, as does a path that is not a
// regular file, a file larger than kSettingsFileLimit or one holding a NUL byte (each with a
// warning line of its own).
// A value the window or the renderer cannot use (a size below 320 x 180 or above kMaxWindowSide, a
// brightness that is negative or not a finite number, a negative refresh rate, a quality other
// than design, high, medium or low) is replaced by its default with one warning line naming the
// key.
Settings loadSettings(const std::string& path, std::ostream& out);
// The line for a setting the game cannot use and the default it takes instead.
void warnUnusableSetting(std::ostream& out, const char* section, const char* key,
                         const std::string& value, const std::string& fallback);
