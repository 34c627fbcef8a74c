/*
 * Reads and writes the [assist] section and compares assist choices with the defaults. The two
 * percentage choices are taken from the file only when they are among the values the menu offers,
 * and the two switches go through the shared boolean reader. anyOn compares the whole set with a
 * default-built one, so it sees exactly the fields operator== compares.
 */
#include "app/options/AssistOptions.h"

#include "app/options/PlayerOptions.h"

#include <INIReader.h>
#include <algorithm>
#include <iterator>

namespace {
const char* const kSection = "assist";

// A whole percentage the menu offers; anything else keeps the value with a warning.
template <size_t N>
void readOffered(const INIReader& ini, const char* key, const int (&offered)[N], int& value,
                 std::ostream& out) {
    // An absent key leaves the value alone with no warning. A non-number reads as -1, which no
    // list holds, so it warns like any other value off the list; game_speed=75, for example, is
    // not in kGameSpeeds and keeps the current value.
    if (!ini.HasValue(kSection, key)) {
        return;
    }
    const long read = ini.GetInteger(kSection, key, -1);
    if (std::find(std::begin(offered), std::end(offered), read) == std::end(offered)) {
        warnUnusableOption(out, kSection, key, ini.Get(kSection, key, ""), std::to_string(value));
        return;
    }
    value = static_cast<int>(read);
}

const char* word(bool value) {
    return value ? "true" : "false";
}
} // namespace

bool AssistOptions::anyOn() const {
    return !(*this == AssistOptions());
}

bool AssistOptions::operator==(const AssistOptions& other) const {
    return gameSpeed == other.gameSpeed && damageTaken == other.damageTaken &&
           hazardHints == other.hazardHints && holdToWalk == other.holdToWalk;
}

// 100 gives 1.0 and 60 gives 0.6.
float gameSpeedFactor(int percent) {
    return static_cast<float>(percent) / 100.0f;
}

void readAssistOptions(const INIReader& ini, AssistOptions& assist, std::ostream& out) {
    readOffered(ini, "game_speed", kGameSpeeds, assist.gameSpeed, out);
    readOffered(ini, "damage_taken", kDamageShares, assist.damageTaken, out);
    readOptionBool(ini, kSection, "hazard_hints", assist.hazardHints, out);
    readOptionBool(ini, kSection, "hold_to_walk", assist.holdToWalk, out);
}

void appendAssistChoiceLines(const AssistOptions& assist, std::vector<ChoiceLine>& lines) {
    lines.push_back({kSection, "game_speed", std::to_string(assist.gameSpeed)});
    lines.push_back({kSection, "damage_taken", std::to_string(assist.damageTaken)});
    lines.push_back({kSection, "hazard_hints", word(assist.hazardHints)});
    lines.push_back({kSection, "hold_to_walk", word(assist.holdToWalk)});
}
