#include "app/options/SettingsFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The section a "[name]" line opens, or false for any other line.
bool sectionOf(const std::string& line, std::string& name) {
    const std::string t = trimmed(line);
    if (t.size() < 2 || t.front() != '[') {
        return false;
    }
    const size_t close = t.find(']');
    if (close == std::string::npos) {
        return false;
    }
    name = trimmed(t.substr(1, close - 1));
    return true;
}

// The key of a "key = value" (or "key: value") line, or false for comments and other lines.
bool keyOf(const std::string& line, std::string& key) {
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') {
        return false;
    }
    const size_t sep = t.find_first_of("=:");
    if (sep == std::string::npos) {
        return false;
    }
    key = trimmed(t.substr(0, sep));
    return true;
}
} // namespace

bool SettingsFile::load(const std::string& path, std::string& problem) {
    const DataFileCheck check = read(path);
    problem = check.problem;
    return check.state == DataFileState::Readable;
}

DataFileCheck SettingsFile::read(const std::string& path) {
    lines.clear();
    std::string text;
    DataFileCheck check = readDataFile(path, kMaxBytes, text);
    if (check.state != DataFileState::Readable) {
        return check;
    }
    if (text.find('\0') != std::string::npos) {
        return {DataFileState::Refused, path + " holds a NUL byte, it is not a text file"};
    }
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return check;
}

namespace {
// The comment the reader ignores at the end of a value (";" after a space, as inih takes it),
// with the spaces before it, and a line's own CR: both stay when the value is rewritten.
std::string tailOf(const std::string& line) {
    const size_t sep = line.find_first_of("=:");
    for (size_t i = sep == std::string::npos ? 0 : sep + 1; i < line.size(); ++i) {
        if (line[i] == ';' && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
            size_t from = i;
            while (from > sep + 1 && (line[from - 1] == ' ' || line[from - 1] == '\t')) {
                --from;
            }
            return line.substr(from);
        }
    }
    return !line.empty() && line.back() == '\r' ? "\r" : "";
}
} // namespace

void SettingsFile::set(const std::string& section, const std::string& key,
                       const std::string& value) {
    // Lines the game adds end as the file's own do.
    const std::string end =
        !lines.empty() && !lines[0].empty() && lines[0].back() == '\r' ? "\r" : "";
    const std::string line = key + " = " + value + end;
    bool inside = false;    // in a section of that name
    bool seen = false;      // met the first one
    bool firstDone = false; // left the first one
    bool written = false;
    size_t insertAt = 0; // after the first section's last line with content
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (sectionOf(lines[i], name)) {
            firstDone = seen;
            inside = sameName(name, section);
            if (inside && !seen) {
                seen = true;
                insertAt = i + 1;
            }
            continue;
        }
        std::string found;
        if (!inside) {
            continue;
        }
        if (keyOf(lines[i], found) && sameName(found, key)) {
            if (written) {
                // A second copy would be read as well and spoil the value.
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                --i;
            } else {
                lines[i] = key + " = " + value + tailOf(lines[i]);
                written = true;
            }
        } else if (!firstDone && !trimmed(lines[i]).empty()) {
            insertAt = i + 1;
        }
    }
    if (written) {
        return;
    }
    if (seen) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
        return;
    }
    if (!lines.empty() && !trimmed(lines.back()).empty()) {
        lines.push_back(end);
    }
    lines.push_back("[" + section + "]" + end);
    lines.push_back(line);
}

std::string SettingsFile::text() const {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

std::string saveAtomically(const std::string& path, const std::string& text, const FileOps& ops) {
    const fs::path target(path);
    std::error_code error;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), error);
        if (error) {
            return "cannot create " + target.parent_path().string() + ": " + error.message();
        }
    }
    return writeFileAtomically(path, text, ops);
}
