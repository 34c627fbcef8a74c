#include "app/options/StartupProblems.h"

#include "app/options/DataLocation.h"

#include <cstddef>

namespace {
// In double quotes, with control characters shown as '?' so the message stays one line.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    }
    return out + "\"";
}

std::string folderList(const std::vector<std::string>& folders) {
    std::string list;
    for (const std::string& folder : folders) {
        list += (list.empty() ? "" : " ") + folder + "/";
    }
    return list;
}
} // namespace

std::string noGameDataLine(const std::vector<DataPlaceSearched>& places) {
    std::string line = "ERROR: No game data in ";
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i > 0) {
            line += i + 1 == places.size() ? " or " : ", ";
        }
        line += quoted(places[i].path);
        const std::vector<std::string>& missing = places[i].missing;
        // A place with part of the data is most likely the one meant: say what it lacks.
        if (!missing.empty() && missing.size() < kDataFolders.size()) {
            line += " (missing " + folderList(missing) + ")";
        }
    }
    const std::vector<std::string> all(kDataFolders.begin(), kDataFolders.end());
    return line + ": start Oskra in the folder that holds " + folderList(all) +
           ", or install the oskra package.";
}

std::string noDisplayLine(const char* display) {
    const std::string value =
        display == nullptr ? std::string("is not set") : "is " + quoted(display);
    return "ERROR: No display could be opened (DISPLAY " + value +
           "): start Oskra in a desktop session, or set DISPLAY to a running X server.";
}
