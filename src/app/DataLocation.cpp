/*
 * Decides where the game reads its files at start-up. findGameFiles takes the working directory
 * and the binary's own path, moves into the installed data folder only when the working directory
 * lacks the data folders and the installed folder has them all, then picks the settings file.
 * Every filesystem query uses the error_code overload, so a missing or unreadable path counts as
 * absent instead of throwing.
 */
#include "app/DataLocation.h"

#include "app/Settings.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// Set by the build from the install layout: the data folder relative to the binary's folder.
#ifndef OSKRA_DATA_FROM_BINARY
#define OSKRA_DATA_FROM_BINARY "../share/oskra"
#endif

// With the error_code overload a failed query returns false, the same answer as "not a directory".
bool isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}
} // namespace

bool holdsGameData(const fs::path& dir) {
    // All five folders must be present; the first one missing makes the answer false.
    for (const char* folder : {"Shader", "Models", "Animation", "PhysX", "Assets"}) {
        if (!isDirectory(dir / folder)) {
            return false;
        }
    }
    return true;
}

fs::path installedDataDirectory(const fs::path& executable) {
    // For example, a binary at /usr/games/oskra gives /usr/games/../share/oskra, which
    // lexically_normal turns into /usr/share/oskra without touching the disk.
    return (executable.parent_path() / OSKRA_DATA_FROM_BINARY).lexically_normal();
}

std::optional<fs::path> dataDirectoryToEnter(const fs::path& working, const fs::path& executable) {
    // A working directory that holds the data wins even when installed data also exists; an empty
    // executable path, which read_symlink gives on failure, means staying put.
    if (holdsGameData(working) || executable.empty()) {
        return std::nullopt;
    }
    const fs::path installed = installedDataDirectory(executable);
    if (holdsGameData(installed)) {
        return installed;
    }
    return std::nullopt;
}

std::string settingsFile(const char* xdgConfigHome, const char* home) {
    fs::path config;
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    if (xdgConfigHome != nullptr && fs::path(xdgConfigHome).is_absolute()) {
        config = xdgConfigHome;
    } else if (home != nullptr && fs::path(home).is_absolute()) {
        config = fs::path(home) / ".config";
    }
    // Empty when neither variable is set to an absolute path, and then only the default can be
    // returned.
    if (!config.empty()) {
        const fs::path own = config / "oskra" / "settings.ini";
        if (isFile(own)) {
            return own.string();
        }
    }
    return kSettingsPath;
}

std::string findGameFiles() {
    std::error_code error;
    const fs::path working = fs::current_path(error);
    // On Linux /proc/self/exe names the running binary; if reading it fails the path is empty and
    // dataDirectoryToEnter keeps the current folder.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (const std::optional<fs::path> data = dataDirectoryToEnter(working, executable)) {
        fs::current_path(*data, error); // on failure the game stays and reports what it misses
    }
    // Chosen after the move, so a relative default path is read from whichever folder the game now
    // stands in.
    return settingsFile(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}
