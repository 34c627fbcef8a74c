#include "app/options/SettingsFile.h"

#include "model/DataFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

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

std::string errorText(int error) {
    return std::strerror(error);
}
} // namespace

bool SettingsFile::load(const std::string& path, std::string& problem) {
    lines.clear();
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::is_regular_file(status)) {
        problem = fs::exists(status) ? "not a regular file" : "no such file";
        return false;
    }
    const uintmax_t size = fs::file_size(path, error);
    if (error || size > kMaxBytes) {
        problem = error ? error.message() : "larger than " + std::to_string(kMaxBytes) + " bytes";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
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
    return true;
}

void SettingsFile::set(const std::string& section, const std::string& key,
                       const std::string& value) {
    const std::string line = key + " = " + value;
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
                lines[i] = line;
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
        lines.emplace_back();
    }
    lines.push_back("[" + section + "]");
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

const FileOps& systemFileOps() {
    static const FileOps ops{
        [](std::string& pathTemplate) { return ::mkstemp(pathTemplate.data()); },
        [](int fd, const char* data, size_t size) { return ::write(fd, data, size); },
        [](int fd) { return ::fsync(fd); },
        [](int fd) { return ::close(fd); },
        [](const char* from, const char* to) { return ::rename(from, to); },
        [](const char* path) { return ::unlink(path); },
    };
    return ops;
}

std::string saveAtomically(const std::string& path, const std::string& text, const FileOps& ops) {
    // Whatever else stands in the file's place (a FIFO, a link to a device, a folder) is left as
    // it is: it is not the player's settings, and the rename would silently replace it.
    const DataFileCheck inTheWay = checkDataFile(path, UINT64_MAX);
    if (inTheWay.state == DataFileState::Refused) {
        return inTheWay.problem;
    }
    const fs::path target(path);
    std::error_code error;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), error);
        if (error) {
            return "cannot create " + target.parent_path().string() + ": " + error.message();
        }
    }
    // Beside the old file, so the rename stays on one file system and replaces it in one step.
    std::string temp = path + ".XXXXXX";
    const int fd = ops.makeTemp(temp);
    if (fd < 0) {
        return "cannot create a file in " + target.parent_path().string() + ": " + errorText(errno);
    }
    // The new file gets the old one's permissions, or the usual ones for a settings file.
    struct stat old {};
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);

    std::string failure;
    size_t done = 0;
    while (done < text.size() && failure.empty()) {
        const ssize_t n = ops.write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failure = "writing stopped after " + std::to_string(done) + " of " +
                      std::to_string(text.size()) + " bytes: " + errorText(n < 0 ? errno : ENOSPC);
        } else {
            done += static_cast<size_t>(n);
        }
    }
    if (failure.empty() && ops.sync(fd) != 0) {
        failure = "cannot flush the new file to disk: " + errorText(errno);
    }
    if (ops.close(fd) != 0 && failure.empty()) {
        failure = "cannot close the new file: " + errorText(errno);
    }
    if (failure.empty() && ops.rename(temp.c_str(), path.c_str()) != 0) {
        failure = "cannot replace " + path + ": " + errorText(errno);
    }
    if (!failure.empty()) {
        ops.unlink(temp.c_str());
        return failure;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(target.has_parent_path() ? target.parent_path().c_str() : ".",
                           O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return "";
}
