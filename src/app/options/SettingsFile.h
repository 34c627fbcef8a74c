#pragma once
// The player's settings file as text: the options menu changes the keys it owns and keeps every
// other line (unknown keys, comments, blank lines) as the player left it. Saving is atomic: a new
// file beside the old one is written, flushed to disk and renamed over it, so a failure at any
// point leaves the old file whole.
#include "model/DataFile.h"
#include "model/FileWriter.h"

#include <cstddef>
#include <string>
#include <vector>

class SettingsFile {
public:
    // The same bound the start-up reader keeps: a file the game reads is a file it can save.
    static constexpr size_t kMaxBytes = kSettingsFileLimit;

    // Reads a regular text file of at most kMaxBytes. False, with the reason, when there is none
    // to read; the document is then empty.
    bool load(const std::string& path, std::string& problem);
    // As load, telling a missing file (a save may create it) from one that is there but cannot be
    // used whole: unreadable, too large, not a file, or not text (a NUL byte). A save never
    // writes over the latter.
    DataFileCheck read(const std::string& path);
    // Sets `key` in `[section]` (names matched without regard to case, as the reader does): the
    // first such line is rewritten, later copies of it are dropped, a missing key is added at the
    // end of its section and a missing section at the end of the file.
    void set(const std::string& section, const std::string& key, const std::string& value);
    std::string text() const;

    std::vector<std::string> lines;
};

// Writes `text` to `path` atomically (model/FileWriter.h), creating the file's folder when
// missing. Returns an empty string on success, or why it failed; the file at `path` is then as it
// was. Nothing is written when `path` names something other than a regular file (a FIFO, a
// device, a socket, a folder).
std::string saveAtomically(const std::string& path, const std::string& text,
                           const FileOps& ops = systemFileOps());
