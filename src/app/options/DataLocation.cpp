#include "app/options/DataLocation.h"

#include "app/options/PlayerSettings.h"
#include "app/options/Settings.h"
#include "app/options/StartupProblems.h"
#include "model/DataFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// Set by the build from the install layout: the data folder relative to the binary's folder.
#ifndef OSKRA_DATA_FROM_BINARY
#define OSKRA_DATA_FROM_BINARY "../share/oskra"
#endif
// Set by the build: the name of the file beside the binary that names its source tree.
#ifndef OSKRA_SOURCE_TREE_FILE
#define OSKRA_SOURCE_TREE_FILE "oskra-source-dir"
#endif

// Longer than any path the system takes: such a file names no folder.
constexpr std::size_t kMaxSourceTreeFileBytes = 4096;

bool isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}
} // namespace

std::vector<std::string> missingDataFolders(const fs::path& dir) {
    std::vector<std::string> missing;
    for (const char* folder : kDataFolders) {
        if (!isDirectory(dir / folder)) {
            missing.emplace_back(folder);
        }
    }
    return missing;
}

bool holdsGameData(const fs::path& dir) {
    return missingDataFolders(dir).empty();
}

fs::path installedDataDirectory(const fs::path& executable) {
    return (executable.parent_path() / OSKRA_DATA_FROM_BINARY).lexically_normal();
}

fs::path sourceTreeFile(const fs::path& executable) {
    return executable.parent_path() / OSKRA_SOURCE_TREE_FILE;
}

std::optional<fs::path> sourceTreeOf(const fs::path& executable) {
    const fs::path file = sourceTreeFile(executable);
    if (!isFile(file)) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text(kMaxSourceTreeFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxSourceTreeFileBytes) {
        return std::nullopt;
    }
    const std::string line = text.substr(0, text.find_first_of("\r\n"));
    if (line.empty() || line.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return (executable.parent_path() / line).lexically_normal();
}

std::vector<fs::path> dataPlaces(const fs::path& working, const fs::path& executable) {
    std::vector<fs::path> candidates = {working};
    if (!executable.empty()) {
        if (const std::optional<fs::path> source = sourceTreeOf(executable)) {
            candidates.push_back(*source);
        }
        candidates.push_back(installedDataDirectory(executable));
    }
    std::vector<fs::path> places;
    for (const fs::path& candidate : candidates) {
        const fs::path place = candidate.lexically_normal();
        if (!place.empty() && std::find(places.begin(), places.end(), place) == places.end()) {
            places.push_back(place);
        }
    }
    return places;
}

std::optional<fs::path> firstWithGameData(const std::vector<fs::path>& places) {
    for (const fs::path& place : places) {
        if (holdsGameData(place)) {
            return place;
        }
    }
    return std::nullopt;
}

std::string settingsFile(const char* xdgConfigHome, const char* home, std::ostream& out) {
    const std::string own = playerSettingsPath(xdgConfigHome, home);
    if (own.empty()) {
        return kSettingsPath;
    }
    // Only what the file is matters here; its size is judged when it is read.
    const DataFileCheck check = checkDataFile(own, UINT64_MAX);
    if (check.state == DataFileState::Readable) {
        return own;
    }
    if (check.state == DataFileState::Refused) {
        // A FIFO here would hold the game before its window opens; the player is told why their
        // own choices are not in force.
        out << "WARNING: " << check.problem << "! Using " << kSettingsPath << " instead."
            << std::endl;
    }
    return kSettingsPath;
}

std::optional<std::string> findGameFiles(std::ostream& out) {
    std::error_code error;
    const fs::path working = fs::current_path(error);
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    const std::vector<fs::path> places = dataPlaces(working, executable);
    const std::optional<fs::path> data = firstWithGameData(places);
    if (!data) {
        std::vector<DataPlaceSearched> searched;
        for (const fs::path& place : places) {
            searched.push_back({place.string(), missingDataFolders(place)});
        }
        out << noGameDataLine(searched) << std::endl;
        return std::nullopt;
    }
    if (*data != working.lexically_normal()) {
        fs::current_path(*data, error); // on failure the game stays and reports what it misses
    }
    return settingsFile(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), out);
}
