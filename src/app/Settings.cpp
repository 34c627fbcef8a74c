#include "app/Settings.h"

#include <INIReader.h>
#include <cstdlib>
#include <ostream>

namespace {
// INIReader only offers doubles; brightness is a single-precision value parsed the strtof way.
float readFloat(const INIReader& reader, const char* section, const char* key, float fallback) {
    const std::string text = reader.Get(section, key, "");
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    return end > begin ? value : fallback;
}
} // namespace

Settings loadSettings(const std::string& path, std::ostream& out) {
    Settings defaults;
    Settings s;
    INIReader reader(path);
    if (reader.ParseError() < 0) {
        out << "WARNING: " << path << " not found! Using defaults instead." << std::endl;
    }
    // An unreadable file leaves the reader empty, so every getter below falls back to its default.
    s.width = static_cast<int>(reader.GetInteger("window", "width", defaults.width));
    s.height = static_cast<int>(reader.GetInteger("window", "height", defaults.height));
    s.fullscreen = reader.GetBoolean("window", "fullscreen", defaults.fullscreen);
    const float b = readFloat(reader, "shader", "brightness", defaults.brightness.x);
    s.brightness = glm::vec3(b, b, b);
    s.normalMap = reader.GetBoolean("shader", "normalMap", defaults.normalMap);
    s.shadow = reader.GetBoolean("shader", "shadow", defaults.shadow);
    s.refreshRate = static_cast<int>(reader.GetInteger("GLFW", "refresh_rate", defaults.refreshRate));
    return s;
}
