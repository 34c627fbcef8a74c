#pragma once
// Where the game finds its files. Everything is read relative to the working directory; a game
// started somewhere without its data moves, before reading anything, into the first of: the
// source tree a build names in the file beside its binary (so build/oskra runs from any folder
// on a developer's machine), then the data installed with it (<prefix>/share/oskra for
// <prefix>/games/oskra). With no data anywhere it says so in one line and does not start. The
// player's own settings file in the configuration directory, when there is one, goes before the
// data's. Nothing is created or written on the way.
#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The data folders the game reads, as they stand in a data folder.
inline constexpr std::array<const char*, 5> kDataFolders = {"Shader", "Models", "Animation",
                                                            "PhysX", "Assets"};

// The data folders `dir` lacks (a file in a folder's place counts as missing), in the order above.
std::vector<std::string> missingDataFolders(const std::filesystem::path& dir);

// True when `dir` holds every data folder the game reads.
bool holdsGameData(const std::filesystem::path& dir);

// The data installed with the executable at `executable`.
std::filesystem::path installedDataDirectory(const std::filesystem::path& executable);

// The file a build writes beside its binary, naming the source tree it was built from.
std::filesystem::path sourceTreeFile(const std::filesystem::path& executable);

// The source tree named by the first line of sourceTreeFile (relative to the binary's folder when
// relative); none when the file is missing, empty, not a regular file or longer than a path can be.
std::optional<std::filesystem::path> sourceTreeOf(const std::filesystem::path& executable);

// The places to look for the data, in order and without repeats: the working directory, the
// build's source tree, the installed data. Only the working directory without an executable.
std::vector<std::filesystem::path> dataPlaces(const std::filesystem::path& working,
                                              const std::filesystem::path& executable);

// The first of `places` that holds the game data, or none.
std::optional<std::filesystem::path>
firstWithGameData(const std::vector<std::filesystem::path>& places);

// "oskra/settings.ini" under $XDG_CONFIG_HOME (when absolute) or else under $HOME/.config, when
// that file is there; otherwise the data's "Assets/settings.ini". Either variable may be null.
// A FIFO, device, socket or folder in the player's file's place is not opened: one line to `out`
// says so and the data's file is read instead.
std::string settingsFile(const char* xdgConfigHome, const char* home, std::ostream& out);

// Start-up: enters the data folder when needed and returns the settings file to read. With no
// data in any place, prints the one line that says so to `out` and returns none.
std::optional<std::string> findGameFiles(std::ostream& out);
