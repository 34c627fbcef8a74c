#pragma once
// A demo written to disk as it is recorded: into a temporary file of its own beside the demo's
// name, one record per step and per hash as they happen, then at the end closed with its checksum
// and renamed over the name. Until that rename an existing demo of that name is untouched; a run
// killed mid-way leaves it so, and leaves the temporary, which a replay takes up to its last whole
// step.
#include "app/demo/DemoFile.h"
#include "model/FileWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>

class DemoStream {
public:
    explicit DemoStream(const FileOps& ops = systemFileOps()) : file_(ops) {}

    // Takes the temporary beside `path`. False, with the reason, when nothing may be written
    // there (nothing is created then).
    bool open(const std::string& path, std::string& error);
    // The header, once: the level and the libraries are known when the first step runs.
    bool header(const DemoFile& demo, std::string& error);
    bool step(const DemoStep& step, std::string& error);
    bool check(const DemoCheck& check, std::string& error);
    // Whether one more step (with its hash and the end) would take the file past `byteLimit`.
    bool full() const;
    // The end record and the finished mark, then the rename over the demo's name.
    bool finish(std::string& error);

    bool headerWritten() const { return headerWritten_; }
    const std::string& temporaryPath() const { return temporary_; }
    const std::string& destination() const { return file_.destination(); }
    size_t bytes() const { return file_.bytesWritten(); }

    // The reader's bound, so that everything written is read back.
    size_t byteLimit = kMaxDemoBytes;

private:
    bool add(const std::vector<uint8_t>& bytes, std::string& error);

    AtomicFile file_;
    std::string temporary_;
    uint64_t sum_ = 0; // of the bytes as the finished file holds them
    bool headerWritten_ = false;
};
