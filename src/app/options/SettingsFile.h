#pragma once
// The player's settings file as text: the options menu changes the keys it owns and keeps every
// other line (unknown keys, comments, blank lines) as the player left it. Saving is atomic: a new
// file beside the old one is written, flushed to disk and renamed over it, so a failure at any
// point leaves the old file whole.
#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class SettingsFile {
public:
    // Larger than any settings file a player writes by hand; a bigger one is not read.
    static constexpr size_t kMaxBytes = 64 * 1024;

    // Reads a regular file of at most kMaxBytes. False, with the reason, when there is none to
    // read; the document is then empty.
    bool load(const std::string& path, std::string& problem);
    // Sets `key` in `[section]` (names matched without regard to case, as the reader does): the
    // first such line is rewritten, later copies of it are dropped, a missing key is added at the
    // end of its section and a missing section at the end of the file.
    void set(const std::string& section, const std::string& key, const std::string& value);
    std::string text() const;

    std::vector<std::string> lines;
};

// The system calls a save makes, replaceable so that tests can make each one fail.
struct FileOps {
    std::function<int(std::string& pathTemplate)> makeTemp; // mkstemp: fills in the XXXXXX
    std::function<ssize_t(int fd, const char* data, size_t size)> write;
    std::function<int(int fd)> sync;
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* path)> unlink;
};
const FileOps& systemFileOps();

// Writes `text` to `path` atomically, creating the file's folder when missing. Returns an empty
// string on success, or why it failed; the file at `path` is then as it was. Nothing is written
// when `path` names something other than a regular file (a FIFO, a device, a socket, a folder).
std::string saveAtomically(const std::string& path, const std::string& text,
                           const FileOps& ops = systemFileOps());
