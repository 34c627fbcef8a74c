#include "app/options/PlayerSettings.h"

#include "app/options/PlayerOptions.h"
#include "app/options/SettingsFile.h"
#include "model/FileWriter.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <unistd.h>

namespace fs = std::filesystem;

std::string playerSettingsPath(const char* xdgConfigHome, const char* home) {
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    if (xdgConfigHome != nullptr && fs::path(xdgConfigHome).is_absolute()) {
        return (fs::path(xdgConfigHome) / "oskra" / "settings.ini").string();
    }
    if (home != nullptr && fs::path(home).is_absolute()) {
        return (fs::path(home) / ".config" / "oskra" / "settings.ini").string();
    }
    return "";
}

namespace {
std::string mergeAndSave(const std::string& target, const std::string& startedFrom,
                         const std::vector<ChoiceLine>& choices) {
    const fs::path folder = fs::path(target).parent_path();
    std::error_code error;
    if (!folder.empty()) {
        fs::create_directories(folder, error);
        if (error) {
            return "cannot create " + folder.string() + ": " + error.message();
        }
    }
    const FolderLock lock(target);
    SettingsFile file;
    const DataFileCheck onDisk = file.read(target);
    if (onDisk.state == DataFileState::Refused) {
        // Something else in its place is named for what it is; a file of the player's that
        // cannot be read whole is theirs to mend, not the game's to replace.
        const bool aFile = checkDataFile(target, UINT64_MAX).state != DataFileState::Refused;
        return aFile ? onDisk.problem + "; the game does not save over a file it cannot read whole"
                     : onDisk.problem;
    }
    if (onDisk.state == DataFileState::Missing && !startedFrom.empty() && startedFrom != target) {
        file.read(startedFrom);
    }
    // Only this save's own temporaries can be in the making while the lock is held.
    for (const std::string& left : leftTemporaries(target)) {
        ::unlink(left.c_str());
    }
    for (const ChoiceLine& line : choices) {
        file.set(line.section, line.key, line.value);
    }
    return writeFileAtomically(target, file.text());
}
} // namespace

std::string savePlayerChoices(const std::string& target, const std::string& startedFrom,
                              const Settings& settings, std::ostream& out) {
    return savePlayerChoiceLines(target, startedFrom, playerChoiceLines(settings), out);
}

std::string savePlayerChoiceLines(const std::string& target, const std::string& startedFrom,
                                  const std::vector<ChoiceLine>& choices, std::ostream& out) {
    const std::string failure = target.empty()
                                    ? "neither XDG_CONFIG_HOME nor HOME names a folder for them"
                                    : mergeAndSave(target, startedFrom, choices);
    if (failure.empty()) {
        out << "Settings saved to " << target << std::endl;
    } else {
        out << "WARNING: could not save the settings to " << (target.empty() ? "a file" : target)
            << ": " << failure << ". The old file is kept." << std::endl;
    }
    return failure;
}
