#pragma once
// Where the player's own choices are written: "oskra/settings.ini" under $XDG_CONFIG_HOME (when
// absolute) or else under $HOME/.config, whether or not the file exists yet. Never the installed
// data's file.
#include <iosfwd>
#include <string>

struct InputState;
struct Settings;

// Empty when neither variable names an absolute folder. Either may be null.
std::string playerSettingsPath(const char* xdgConfigHome, const char* home);

// Writes the player's choices to `target`, starting from the player's file there (or, when it
// cannot be read, from `startedFrom`, the file the game read at start) so that its other keys and
// comments stay. Prints one line either way; returns an empty string or why it failed, in which
// case the file at `target` is as it was.
std::string savePlayerChoices(const std::string& target, const std::string& startedFrom,
                              const InputState& input, const Settings& settings, std::ostream& out);
