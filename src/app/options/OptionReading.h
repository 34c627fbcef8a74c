#pragma once
// Reading one choice of the player's from the settings file: a value out of range or unreadable
// keeps what it was, with the one warning line every unusable setting gets.
#include <iosfwd>
#include <string>

class INIReader;

// A float in [low, high] when the key is there; otherwise `value` stays.
void readRange(const INIReader& ini, const char* section, const char* key, float low, float high,
               float& value, std::ostream& out);
// "true", "yes", "on", "1" or their opposites when the key is there; otherwise `value` stays.
void readBool(const INIReader& ini, const char* section, const char* key, bool& value,
              std::ostream& out);
// A float as the file holds it: the shortest text that reads back as the same value.
std::string optionNumber(float value);
