#pragma once
// Where the game finds its files. Everything is read relative to the working directory; a game
// started somewhere without its data moves into the data installed with it
// (<prefix>/share/oskra for <prefix>/games/oskra) before reading anything. The player's own
// settings file in the configuration directory, when there is one, goes before the data's. Nothing
// is created or written on the way.
#include <filesystem>
#include <optional>
#include <string>

// True when `dir` holds every data folder the game reads.
bool holdsGameData(const std::filesystem::path& dir);

// The data installed with the executable at `executable`.
std::filesystem::path installedDataDirectory(const std::filesystem::path& executable);

// The folder to start in, or none to stay: the working directory's data comes first, then the
// installed data; with neither, the game stays and reports each file it misses.
std::optional<std::filesystem::path> dataDirectoryToEnter(const std::filesystem::path& working,
                                                          const std::filesystem::path& executable);

// "oskra/settings.ini" under $XDG_CONFIG_HOME (when absolute) or else under $HOME/.config, when
// that file is there; otherwise the data's "Assets/settings.ini". Either variable may be null.
std::string settingsFile(const char* xdgConfigHome, const char* home);

// Start-up: enters the data folder when needed and returns the settings file to read.
std::string findGameFiles();
