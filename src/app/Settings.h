#pragma once
// Start-up settings, read once from the optional INI file before the window exists.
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
};

inline const char* const kSettingsPath = "Assets/settings.ini";

// Reads the seven keys; a missing file prints the warning line and every key keeps its default.
Settings loadSettings(const std::string& path, std::ostream& out);
