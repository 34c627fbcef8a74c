#pragma once
// The player's choices in the settings file: reading the options menu's keys into the record
// (Settings.h) and writing every choice back as lines of the file.
#include "app/options/ChangedChoices.h"

#include <iosfwd>
#include <string>
#include <vector>

class INIReader;
struct Settings;
class SettingsFile;

// Reads the options menu's choices (all but the start-up keys loadSettings reads) from a settings
// file's text into `settings`. A value out of range or unreadable keeps its default with one
// warning line, as the start-up settings do; an unknown key name for an action keeps that action's
// default key, and so does a key another action already has.
void readPlayerOptions(const std::string& iniText, Settings& settings, std::ostream& out);
// The same warning line and true / false reading, for option groups read in files of their own.
void warnUnusableOption(std::ostream& out, const char* section, const char* key,
                        const std::string& value, const std::string& fallback);
void readOptionBool(const INIReader& ini, const char* section, const char* key, bool& value,
                    std::ostream& out);

// Every choice the menu and the hotkeys change, as lines of the file, in the file's order.
std::vector<ChoiceLine> playerChoiceLines(const Settings& settings);
// The choices this session changed (and did not set back), as lines of the file.
std::vector<ChoiceLine> changedChoiceLines(const Settings& settings);

// Puts every choice the menu offers into the file, leaving its other lines as they are.
void writePlayerChoices(SettingsFile& file, const Settings& settings);
