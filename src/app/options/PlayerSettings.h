#pragma once
// Where the player's own choices are written: "oskra/settings.ini" under $XDG_CONFIG_HOME (when
// absolute) or else under $HOME/.config, whether or not the file exists yet. Never the installed
// data's file.
#include <iosfwd>
#include <string>

#include "app/options/PlayerOptions.h"

#include <vector>

struct Settings;

// Empty when neither variable names an absolute folder. Either may be null.
std::string playerSettingsPath(const char* xdgConfigHome, const char* home);

// Writes `choices` to `target`, merged into the player's file as it stands on disk at that moment
// (or, when there is none yet, into `startedFrom`, the file the game read at start) so that its
// other keys and comments stay. The game hands it the choices its session changed
// (changedChoiceLines, taken on the frame thread, so a save on another thread never reads the
// game's state while the frame changes it): another copy of the game that saved other choices
// meanwhile keeps them. The read, the merge and the rename are made under a lock on the file's
// folder; temporaries a killed save left there are removed. A file that is there but cannot be
// used whole (unreadable, too large, not text) is never saved over. Prints one line either way;
// returns an empty string or why it failed, in which case the file at `target` is as it was.
std::string savePlayerChoiceLines(const std::string& target, const std::string& startedFrom,
                                  const std::vector<ChoiceLine>& choices, std::ostream& out);
// As above, with every choice of the record, changed or not.
std::string savePlayerChoices(const std::string& target, const std::string& startedFrom,
                              const Settings& settings, std::ostream& out);
