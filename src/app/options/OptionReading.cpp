/*
 * Each reader parses one INI value into a variable that already holds its current value: an absent
 * key leaves it alone, and an unusable one also leaves it alone after a warning that names the
 * kept value.
 */
#include "app/options/OptionReading.h"

#include "app/options/Settings.h"

#include <INIReader.h>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>

void readRange(const INIReader& ini, const char* section, const char* key, float low, float high,
               float& value, std::ostream& out) {
    if (!ini.HasValue(section, key)) {
        return;
    }
    const std::string text = ini.Get(section, key, "");
    char* end = nullptr;
    const float read = std::strtof(text.c_str(), &end);
    // This rejects text with no number, NaN, infinity or anything outside [low, high]; "1.5" for a
    // volume in [0, 1] warns and keeps the old value.
    if (end == text.c_str() || !std::isfinite(read) || read < low || read > high) {
        warnUnusableSetting(out, section, key, text, optionNumber(value));
        return;
    }
    value = read;
}

void readBool(const INIReader& ini, const char* section, const char* key, bool& value,
              std::ostream& out) {
    if (!ini.HasValue(section, key)) {
        return;
    }
    // Only text that is no boolean word yields the default, so the two opposite defaults differing
    // marks it unreadable.
    const bool unset = ini.GetBoolean(section, key, false);
    const bool set = ini.GetBoolean(section, key, true);
    if (unset != set) { // neither a true nor a false word
        warnUnusableSetting(out, section, key, ini.Get(section, key, ""), value ? "true" : "false");
        return;
    }
    value = set;
}

std::string optionNumber(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}
