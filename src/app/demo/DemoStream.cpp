/*
 * Writes a demo record by record through an AtomicFile into its temporary, keeping a running
 * FNV-1a sum of the bytes as the finished file will hold them. The header must come first; finish
 * then appends the end record carrying that sum, sets the finished mark and commits.
 */
#include "app/demo/DemoStream.h"

bool DemoStream::open(const std::string& path, std::string& error) {
    if (!file_.begin(path, error)) {
        return false;
    }
    temporary_ = file_.temporaryPath();
    return true;
}

bool DemoStream::add(const std::vector<uint8_t>& bytes, std::string& error) {
    if (!file_.write(bytes.data(), bytes.size(), error)) {
        return false;
    }
    sum_ = fnv1a(bytes.data(), bytes.size(), sum_);
    // From its first byte on, a recording is worth keeping, whatever happens to the game.
    file_.keepTemporary();
    return true;
}

bool DemoStream::header(const DemoFile& demo, std::string& error) {
    if (headerWritten_) {
        return true;
    }
    // The header goes to disk marked unfinished but is summed in its finished form, since finish
    // flips that byte in place before committing.
    const std::vector<uint8_t> finished = encodeDemoHeader(demo, true);
    const std::vector<uint8_t> recording = encodeDemoHeader(demo, false);
    if (!file_.write(recording.data(), recording.size(), error)) {
        return false;
    }
    file_.keepTemporary();
    sum_ = fnv1a(finished.data(), finished.size());
    headerWritten_ = true;
    return true;
}

bool DemoStream::step(const DemoStep& step, std::string& error) {
    return add(encodeDemoStep(step), error);
}

bool DemoStream::check(const DemoCheck& check, std::string& error) {
    return add(encodeDemoCheck(check), error);
}

bool DemoStream::full() const {
    // Room stays for one more step, its hash and the end record, so the file can still close
    // within byteLimit.
    return bytes() + kDemoStepRecordBytes + kDemoCheckRecordBytes + kDemoEndRecordBytes > byteLimit;
}

bool DemoStream::finish(std::string& error) {
    const uint8_t finished = 1;
    return headerWritten_ && add(encodeDemoEnd(sum_), error) &&
           file_.writeAt(kDemoFinishedAt, &finished, 1, error) && file_.commit(error);
}
