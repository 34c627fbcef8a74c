#include "app/options/Settings.h"

#include "model/DataFile.h"

#include <INIReader.h>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>

namespace {
// INIReader only offers doubles; brightness is a single-precision value parsed the strtof way.
float readFloat(const INIReader& reader, const char* section, const char* key, float fallback) {
    const std::string text = reader.Get(section, key, "");
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    return end > begin ? value : fallback;
}

// A value beyond int's range would wrap on narrowing; it is as unusable as a size of 0.
int readInt(const INIReader& reader, const char* section, const char* key, int fallback) {
    const long value = reader.GetInteger(section, key, fallback);
    return value < INT_MIN || value > INT_MAX ? INT_MIN : static_cast<int>(value);
}

template <typename T> std::string toText(const T& value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string toText(Quality quality) {
    return qualityName(quality);
}

// Puts the default back into a value the game cannot use, with one line naming the key.
template <typename T>
void fallBackUnless(bool usable, T& value, T fallback, const INIReader& reader, const char* section,
                    const char* key, std::ostream& out) {
    if (usable) {
        return;
    }
    warnUnusableSetting(out, section, key, reader.Get(section, key, ""), toText(fallback));
    value = fallback;
}
} // namespace

void warnUnusableSetting(std::ostream& out, const char* section, const char* key,
                         const std::string& value, const std::string& fallback) {
    out << "WARNING: [" << section << "] " << key << " = " << value << " cannot be used! Using "
        << fallback << " instead." << std::endl;
}

Settings loadSettings(const std::string& path, std::ostream& out) {
    const Settings defaults;
    Settings s;
    std::string text;
    const DataFileCheck file = readDataFile(path, kSettingsFileLimit, text);
    if (file.state == DataFileState::Missing) {
        out << "WARNING: " << path << " not found! Using defaults instead." << std::endl;
    } else if (file.state == DataFileState::Refused) {
        out << "WARNING: " << file.problem << "! Using defaults instead." << std::endl;
        text.clear();
    } else if (text.find('\0') != std::string::npos) {
        // The parser would stop or go on at the NUL byte depending on how the file is read; an
        // editor may not show it at all. Such a file is not the text the player meant.
        out << "WARNING: " << path << " holds a NUL byte, it is not a text file! Using defaults "
            << "instead." << std::endl;
        text.clear();
    }
    // An unread file leaves the reader empty, so every getter below falls back to its default.
    INIReader reader(text.data(), text.size());
    s.width = readInt(reader, "window", "width", defaults.width);
    fallBackUnless(s.width >= kMinWindowWidth && s.width <= kMaxWindowSide, s.width, defaults.width,
                   reader, "window", "width", out);
    s.height = readInt(reader, "window", "height", defaults.height);
    fallBackUnless(s.height >= kMinWindowHeight && s.height <= kMaxWindowSide, s.height,
                   defaults.height, reader, "window", "height", out);
    s.fullscreen = reader.GetBoolean("window", "fullscreen", defaults.fullscreen);
    float b = readFloat(reader, "shader", "brightness", defaults.brightness.x);
    // NaN or infinity in the lighting turns every pixel of the frame the same flat grey.
    fallBackUnless(std::isfinite(b) && b >= 0.0f, b, defaults.brightness.x, reader, "shader",
                   "brightness", out);
    s.brightness = glm::vec3(b, b, b);
    s.normalMap = reader.GetBoolean("shader", "normalMap", defaults.normalMap);
    s.shadow = reader.GetBoolean("shader", "shadow", defaults.shadow);
    s.refreshRate = readInt(reader, "GLFW", "refresh_rate", defaults.refreshRate);
    fallBackUnless(s.refreshRate >= 0, s.refreshRate, defaults.refreshRate, reader, "GLFW",
                   "refresh_rate", out);
    if (reader.HasValue("graphics", "quality")) {
        const bool known = qualityFromName(reader.Get("graphics", "quality", ""), s.quality);
        fallBackUnless(known, s.quality, defaults.quality, reader, "graphics", "quality", out);
    }
    return s;
}
