#include "app/options/PlayerSettings.h"

#include "app/options/PlayerOptions.h"
#include "app/options/SettingsFile.h"

#include <filesystem>
#include <ostream>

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

std::string savePlayerChoices(const std::string& target, const std::string& startedFrom,
                              const InputState& input, const Settings& settings,
                              std::ostream& out) {
    std::string failure;
    if (target.empty()) {
        failure = "neither XDG_CONFIG_HOME nor HOME names a folder for them";
    } else {
        SettingsFile file;
        std::string problem;
        if (!file.load(target, problem) && !startedFrom.empty() && startedFrom != target) {
            file.load(startedFrom, problem);
        }
        writePlayerChoices(file, input, settings);
        failure = saveAtomically(target, file.text());
    }
    if (failure.empty()) {
        out << "Settings saved to " << target << std::endl;
    } else {
        out << "WARNING: could not save the settings to " << (target.empty() ? "a file" : target)
            << ": " << failure << ". The old file is kept." << std::endl;
    }
    return failure;
}
