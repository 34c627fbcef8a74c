#pragma once
// Reading the game's data files with a bound: only regular files are read, never more bytes than a
// file of its kind can sensibly hold. A FIFO would block the game before its window opens, a link
// to a device such as /dev/zero would be read for ever; both are refused before they are opened.
#include <cstdint>
#include <string>

// Bounds by kind of file. Settings and shader sources are text of a few kilobytes (a player's
// settings with pages of their own notes still well under a megabyte); the largest texture image
// of the level is well under a megabyte.
inline constexpr std::uint64_t kSettingsFileLimit = std::uint64_t(1) << 20;
inline constexpr std::uint64_t kShaderFileLimit = std::uint64_t(4) << 20;
inline constexpr std::uint64_t kImageFileLimit = std::uint64_t(64) << 20;
// The music, the longest sound, is a few megabytes of MP3.
inline constexpr std::uint64_t kSoundFileLimit = std::uint64_t(16) << 20;

// Missing: nothing at the path. Refused: something is there that cannot be read whole (not a
// regular file, too large, not readable by this user).
enum class DataFileState { Readable, Missing, Refused };

struct DataFileCheck {
    DataFileState state = DataFileState::Missing;
    // For a refused file: the path and why, e.g. "Assets/settings.ini is a FIFO, not a file".
    std::string problem;
};

// Looks at what the path names (following links) without opening it.
DataFileCheck checkDataFile(const std::string& path, std::uint64_t limitBytes);

// Checks the file as above, then reads all of it into `bytes`. The file is opened without blocking
// and checked again once open, so a path swapped for a FIFO in between is refused too.
DataFileCheck readDataFile(const std::string& path, std::uint64_t limitBytes, std::string& bytes);
