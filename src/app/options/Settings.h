#pragma once
// Start-up settings, read once from the optional INI file before the window exists.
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
};

inline const char* const kSettingsPath = "Assets/settings.ini";

// The largest window side the game opens. Every GL 3.3 (Direct3D 10 class) GPU renders into
// 8192 x 8192 textures and renderbuffers, which the scene and bloom targets of the window's size
// are; an 8K screen (7680 x 4320) fits.
inline constexpr int kMaxWindowSide = 8192;
// The smallest window the game opens: below it the life bar and the boards cannot be made out.
inline constexpr int kMinWindowWidth = 320;
inline constexpr int kMinWindowHeight = 180;

// Reads the eight keys; a missing file prints the warning line and every key keeps its default, as
// does a path that is not a regular file, a file larger than kSettingsFileLimit or one holding a
// NUL byte (each with a warning line of its own).
// A value the window or the renderer cannot use (a size below 320 x 180 or above kMaxWindowSide, a
// brightness that is negative or not a finite number, a negative refresh rate, a quality other
// than design, high, medium or low) is replaced by its default with one warning line naming the
// key.
Settings loadSettings(const std::string& path, std::ostream& out);
// The line for a setting the game cannot use and the default it takes instead.
void warnUnusableSetting(std::ostream& out, const char* section, const char* key,
                         const std::string& value, const std::string& fallback);
