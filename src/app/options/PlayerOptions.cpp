/*
 * Reads the options menu's choices from a settings file's text into a Settings record, and turns
 * the record back into section, key and value lines. readPlayerOptions parses the text once and
 * hands each key to readRange or readBool, where the field's current value is the fallback, so
 * absent keys keep whatever the record held. The keys go through readKeys, which settles clashes
 * before assigning every binding at once. playerChoiceLines is the single list of choices;
 * changedChoiceLines filters it through the session's ChangedChoices, and writePlayerChoices sets
 * each line into a SettingsFile.
 */
#include "app/options/PlayerOptions.h"

#include "app/input/KeyNames.h"
#include "app/options/OptionReading.h"
#include "app/options/Settings.h"
#include "app/options/SettingsFile.h"

#include <GLFW/glfw3.h>
#include <INIReader.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace {
// The wording matches warnUnusableSetting, so the file's warnings read alike; `fallback` is the
// text of the value kept.
void warn(std::ostream& out, const char* section, const char* key, const std::string& value,
          const std::string& fallback) {
    out << "WARNING: [" << section << "] " << key << " = " << value << " cannot be used! Using "
        << fallback << " instead." << std::endl;
}

// Every action's key from [keys]. An unknown or fixed key, or one that two actions would share,
// gives way to the action's default key.
void readKeys(const INIReader& ini, KeyBindings& bindings, std::ostream& out) {
    // wanted starts at every default; fromFile marks the keys taken from the file, which are the
    // ones a clash may undo.
    std::array<int, kKeyActionCount> wanted{};
    std::array<bool, kKeyActionCount> fromFile{};
    for (int i = 0; i < kKeyActionCount; ++i) {
        const KeyActionInfo& info = keyActionInfo(static_cast<KeyAction>(i));
        wanted[i] = info.defaultKey;
        if (!ini.HasValue("keys", info.fileName)) {
            continue;
        }
        const std::string name = ini.Get("keys", info.fileName, "");
        const int key = keyFromFileName(name);
        // This refuses an unknown name (negative), a reserved key, or moving Escape: only the
        // action whose default is Escape may hold Escape, and that action must keep it.
        if (key < 0 || isReservedKey(key) ||
            (key == GLFW_KEY_ESCAPE) != (info.defaultKey == GLFW_KEY_ESCAPE)) {
            warn(out, "keys", info.fileName, name, keyFileName(info.defaultKey));
            continue;
        }
        wanted[i] = key;
        fromFile[i] = true;
    }
    // After each undone key the scan starts over, since a key set back to its default can clash
    // anew with an earlier action.
    for (bool shared = true; shared;) {
        shared = false;
        for (int i = 0; i < kKeyActionCount && !shared; ++i) {
            for (int j = i + 1; j < kKeyActionCount && !shared; ++j) {
                if (wanted[i] != wanted[j]) {
                    continue;
                }
                // Each round takes one key from the file back, so this ends.
                const int k = fromFile[j] ? j : i;
                const KeyActionInfo& info = keyActionInfo(static_cast<KeyAction>(k));
                warn(out, "keys", info.fileName, keyFileName(wanted[k]),
                     keyFileName(info.defaultKey));
                wanted[k] = info.defaultKey;
                fromFile[k] = false;
                shared = true;
            }
        }
    }
    bindings.assign(wanted);
}

const char* word(bool value) {
    return value ? "true" : "false";
}
} // namespace

void warnUnusableOption(std::ostream& out, const char* section, const char* key,
                        const std::string& value, const std::string& fallback) {
    warn(out, section, key, value, fallback);
}

void readOptionBool(const INIReader& ini, const char* section, const char* key, bool& value,
                    std::ostream& out) {
    readBool(ini, section, key, value, out);
}

void readPlayerOptions(const std::string& iniText, Settings& o, std::ostream& out) {
    // The reader parses the whole text here; each call below looks its key up in it.
    const INIReader ini(iniText.data(), iniText.size());
    readRange(ini, "sound", "master_volume", 0.0f, 1.0f, o.masterVolume, out);
    readRange(ini, "sound", "music_volume", 0.0f, 1.0f, o.musicVolume, out);
    readRange(ini, "sound", "effects_volume", 0.0f, 1.0f, o.effectsVolume, out);
    readBool(ini, "sound", "mute", o.muted, out);

    readRange(ini, "controls", "mouse_sensitivity", kMinMouseSensitivity, kMaxMouseSensitivity,
              o.mouseSensitivity, out);
    readBool(ini, "controls", "invert_mouse_y", o.invertMouseY, out);
    readBool(ini, "controls", "invert_pad_y", o.pad.invertY, out);
    readRange(ini, "controls", "pad_look_speed", kMinPadLookRate, kMaxPadLookRate, o.pad.lookRate,
              out);
    readRange(ini, "controls", "pad_dead_zone", kMinDeadZoneScale, kMaxDeadZoneScale,
              o.pad.deadZoneScale, out);
    readBool(ini, "controls", "hints", o.hints, out);
    readBool(ini, "controls", "escape_opens_menu", o.escapeOpensMenu, out);

    readKeys(ini, o.keys, out);
    readAccessibilityOptions(ini, o.access, out);

    readBool(ini, "window", "vsync", o.vsync, out);
    if (ini.HasValue("window", "frame_cap")) {
        // Text that is no integer gives -1, which is not in kFrameCaps, so it warns; "75" warns
        // too and frameCap stays.
        const long cap = ini.GetInteger("window", "frame_cap", -1);
        if (std::find(std::begin(kFrameCaps), std::end(kFrameCaps), cap) == std::end(kFrameCaps)) {
            warn(out, "window", "frame_cap", ini.Get("window", "frame_cap", ""),
                 std::to_string(o.frameCap));
        } else {
            o.frameCap = static_cast<int>(cap);
        }
    }
    readAssistOptions(ini, o.assist, out);
}

std::vector<ChoiceLine> playerChoiceLines(const Settings& o) {
    // Only brightness.x is written, because loadSettings reads one number into all three
    // components.
    std::vector<ChoiceLine> lines = {
        {"window", "width", std::to_string(o.width)},
        {"window", "height", std::to_string(o.height)},
        {"window", "fullscreen", word(o.fullscreen)},
        {"window", "vsync", word(o.vsync)},
        {"window", "frame_cap", std::to_string(o.frameCap)},
        {"shader", "brightness", optionNumber(o.brightness.x)},
        {"shader", "normalMap", word(o.normalMap)},
        {"shader", "shadow", word(o.shadow)},
        {"graphics", "quality", qualityName(o.quality)},
        {"sound", "master_volume", optionNumber(o.masterVolume)},
        {"sound", "music_volume", optionNumber(o.musicVolume)},
        {"sound", "effects_volume", optionNumber(o.effectsVolume)},
        {"sound", "mute", word(o.muted)},
        {"controls", "mouse_sensitivity", optionNumber(o.mouseSensitivity)},
        {"controls", "invert_mouse_y", word(o.invertMouseY)},
        {"controls", "invert_pad_y", word(o.pad.invertY)},
        {"controls", "pad_look_speed", optionNumber(o.pad.lookRate)},
        {"controls", "pad_dead_zone", optionNumber(o.pad.deadZoneScale)},
        {"controls", "hints", word(o.hints)},
        {"controls", "escape_opens_menu", word(o.escapeOpensMenu)},
    };
    // One line per action in KeyAction order, with its current key written by name.
    for (int i = 0; i < kKeyActionCount; ++i) {
        const KeyAction action = static_cast<KeyAction>(i);
        lines.push_back(
            {"keys", keyActionInfo(action).fileName, keyFileName(o.keys.keyFor(action))});
    }
    appendAccessibilityLines(o.access, lines);
    appendAssistChoiceLines(o.assist, lines);
    return lines;
}

std::vector<ChoiceLine> changedChoiceLines(const Settings& settings) {
    // The full list goes to the session's ChangedChoices, which picks the lines this save writes.
    return settings.changed.linesToSave(playerChoiceLines(settings));
}

void writePlayerChoices(SettingsFile& file, const Settings& settings) {
    for (const ChoiceLine& line : playerChoiceLines(settings)) {
        file.set(line.section, line.key, line.value);
    }
}
