/*
 * Turns a DemoFile into bytes and back. Writer appends fixed-width fields least significant byte
 * first, and Reader takes them back out, failing instead of reading past its end. The encode
 * functions make the header and each record; encodeDemo joins them and closes the file with an
 * FNV-1a checksum. decodeDemo checks, in order, the magic, the format range, the finished mark,
 * the checksum (finished files only), the header fields against this build's versions, and then
 * each record in turn. readDemoFile and writeDemoFile wrap this with the file reader and the
 * atomic writer.
 */
#include "app/demo/DemoFile.h"

#include "app/options/AssistOptions.h"
#include "model/DataFile.h"
#include "model/FileWriter.h"

#include <GLFW/glfw3.h>
#include <LinearMath/btScalar.h>
#include <algorithm>
#include <assimp/version.h>
#include <cmath>
#include <cstring>
#include <iterator>

#ifndef OSKRA_VERSION
// A build without the macro writes and expects "unknown", so it plays only demos from another
// build without it.
#define OSKRA_VERSION "unknown"
#endif

// Position i here is bit i of every step's key mask, so reordering this list changes what every
// saved demo means.
const int kDemoKeys[kDemoKeyCount] = {GLFW_KEY_W,     GLFW_KEY_UP,   GLFW_KEY_S, GLFW_KEY_DOWN,
                                      GLFW_KEY_A,     GLFW_KEY_LEFT, GLFW_KEY_D, GLFW_KEY_RIGHT,
                                      GLFW_KEY_SPACE, GLFW_KEY_X};

namespace {
// With ten keys this is 0x3FF; decodeDemo refuses any step with a bit set above these.
constexpr uint16_t kAllKeys = (1u << kDemoKeyCount) - 1u;
// Steps with a pitch beyond this, in either direction, are refused as damage.
constexpr float kPitchLimit = 89.0f;
// The writer keeps the yaw within one turn; a bigger one is damage, not play.
constexpr float kYawLimit = 360.0f;
// One byte opens each record, and decodeDemo picks the record's layout from it.
constexpr uint8_t kStepTag = 'S';
constexpr uint8_t kCheckTag = 'H';
constexpr uint8_t kEndTag = 'E';

// Collects the encoded bytes in out; for example, u16(0x1234) pushes 0x34 and then 0x12.
class Writer {
public:
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        out.insert(out.end(), p, p + size);
    }
    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) {
        for (int i = 0; i < 2; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    // The float's raw bits are written, so every value comes back bit for bit, including the sign
    // of zero.
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    std::vector<uint8_t> out;
};

// Every read is checked against what is left, so no length in the file can reach past its end.
class Reader {
public:
    // left_ counts the bytes still unread; after any failed read, data_ and left_ stay where they
    // were.
    Reader(const uint8_t* data, size_t size) : data_(data), left_(size) {}
    bool bytes(void* to, size_t size) {
        if (size > left_) {
            return false;
        }
        std::memcpy(to, data_, size);
        data_ += size;
        left_ -= size;
        return true;
    }
    // Builds the value from little-endian bytes, for example 0x34 0x12 into 0x1234; on a short
    // read v is left unchanged.
    template <typename T> bool uint(T& v) {
        uint8_t b[sizeof(T)];
        if (!bytes(b, sizeof b)) {
            return false;
        }
        v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) {
            v |= static_cast<T>(static_cast<T>(b[i]) << (8 * i));
        }
        return true;
    }
    bool f32(float& v) {
        uint32_t bits;
        if (!uint(bits)) {
            return false;
        }
        std::memcpy(&v, &bits, sizeof v);
        return true;
    }
    size_t left() const { return left_; }

private:
    const uint8_t* data_;
    size_t left_;
};

std::optional<DemoFile> refuse(std::string& error, const std::string& why) {
    error = why;
    return std::nullopt;
}

// Text longer than kMaxDemoVersionLength is cut, so its length fits in the one length byte that
// getText reads back.
void putText(Writer& w, const std::string& text) {
    const std::string kept = text.substr(0, kMaxDemoVersionLength);
    w.u8(static_cast<uint8_t>(kept.size()));
    w.bytes(kept.data(), kept.size());
}

// Refuses the same lengths that putText could never write.
bool getText(Reader& r, std::string& text) {
    uint8_t length = 0;
    if (!r.uint(length) || length > kMaxDemoVersionLength) {
        return false;
    }
    text.resize(length);
    return r.bytes(text.data(), length);
}
} // namespace

const std::string& demoGameVersion() {
    static const std::string version = OSKRA_VERSION;
    return version;
}

// btGetVersion() is split as major*100+minor, so 289 becomes "Bullet 2.89".
const std::string& demoPhysicsVersion() {
    static const std::string version = "Bullet " + std::to_string(btGetVersion() / 100) + "." +
                                       std::to_string(btGetVersion() % 100);
    return version;
}

const std::string& demoImportVersion() {
    static const std::string version = "Assimp " + std::to_string(aiGetVersionMajor()) + "." +
                                       std::to_string(aiGetVersionMinor()) + "." +
                                       std::to_string(aiGetVersionPatch());
    return version;
}

// std::remainder gives a result from -180 to 180, for example 370 becomes 10 and 190 becomes -170;
// a NaN or infinity is passed through unchanged so that decodeDemo refuses it.
float wrappedYaw(float yaw) {
    return std::isfinite(yaw) ? std::remainder(yaw, 360.0f) : yaw;
}

// Feeding the result back in as the seed continues the same hash, so hashing a and then b gives
// the hash of a followed by b.
uint64_t fnv1a(const void* data, size_t size, uint64_t hash) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// The finished byte comes right after the 8-byte magic and the 2-byte format, at kDemoFinishedAt,
// so a streaming writer can rewrite it in place.
std::vector<uint8_t> encodeDemoHeader(const DemoFile& demo, bool finished) {
    Writer w;
    w.bytes(kDemoMagic, sizeof kDemoMagic);
    w.u16(kDemoFormat);
    w.u8(finished ? 1 : 0);
    putText(w, demo.gameVersion);
    w.u16(demo.stepRate);
    w.u8(demo.gameSpeed);
    w.u8(demo.damageTaken);
    w.u64(demo.levelHash);
    putText(w, demo.physicsVersion);
    putText(w, demo.importVersion);
    return w.out;
}

std::vector<uint8_t> encodeDemoStep(const DemoStep& s) {
    Writer w;
    w.u8(kStepTag);
    w.u16(s.keys);
    w.u8(s.flags);
    w.f32(s.yaw);
    w.f32(s.pitch);
    return w.out;
}

std::vector<uint8_t> encodeDemoCheck(const DemoCheck& c) {
    Writer w;
    w.u8(kCheckTag);
    w.u32(c.step);
    w.u64(c.hash);
    return w.out;
}

// The tag is hashed too, so the stored value is the hash of every byte in the file except the last
// 8, which is what decodeDemo checks.
std::vector<uint8_t> encodeDemoEnd(uint64_t sumSoFar) {
    Writer w;
    w.u8(kEndTag);
    w.u64(fnv1a(&kEndTag, 1, sumSoFar));
    return w.out;
}

std::vector<uint8_t> encodeDemo(const DemoFile& demo) {
    std::vector<uint8_t> out = encodeDemoHeader(demo, true);
    const auto add = [&out](const std::vector<uint8_t>& record) {
        out.insert(out.end(), record.begin(), record.end());
    };
    // Index of the next check to write; checks are taken in order, so each one is written once.
    size_t check = 0;
    for (size_t i = 0; i < demo.steps.size(); ++i) {
        add(encodeDemoStep(demo.steps[i]));
        // A check for step n comes right after the n-th step (i + 1 == n); any that name steps
        // past the last are written after all the steps.
        for (; check < demo.checks.size() && demo.checks[check].step <= i + 1; ++check) {
            add(encodeDemoCheck(demo.checks[check]));
        }
    }
    for (; check < demo.checks.size(); ++check) {
        add(encodeDemoCheck(demo.checks[check]));
    }
    // out now holds the header marked finished and all the records, which is exactly what sumSoFar
    // must cover.
    add(encodeDemoEnd(fnv1a(out.data(), out.size())));
    return out;
}

std::optional<DemoFile> decodeDemo(const uint8_t* data, size_t size, std::string& error) {
    // Checked before anything is read, so an oversized buffer costs nothing.
    if (size > kMaxDemoBytes) {
        return refuse(error, "bigger than " + std::to_string(kMaxDemoBytes) + " bytes");
    }
    Reader r(data, size);
    char magic[sizeof kDemoMagic];
    if (!r.bytes(magic, sizeof magic) || std::memcmp(magic, kDemoMagic, sizeof magic) != 0) {
        return refuse(error, "not an Oskra demo");
    }
    uint16_t format = 0;
    uint8_t finished = 0;
    if (!r.uint(format)) {
        return refuse(error, "truncated in its header");
    }
    // With these constants, only formats 2 and 3 are accepted.
    if (format < kDemoOldestFormat || format > kDemoFormat) {
        return refuse(error, "demo format " + std::to_string(format) + ", this game reads " +
                                 std::to_string(kDemoOldestFormat) + " to " +
                                 std::to_string(kDemoFormat));
    }
    if (!r.uint(finished)) {
        return refuse(error, "truncated in its header");
    }
    if (finished > 1) {
        return refuse(error, "neither finished nor being recorded (mark " +
                                 std::to_string(finished) + ")");
    }
    DemoFile demo;
    demo.finished = finished == 1;
    size_t end = size; // where the records stop
    // Only a finished file has an end record; an unfinished one is read right up to its last byte.
    if (demo.finished) {
        // The checksum first: a damaged file is named as such, not by whichever field broke.
        if (size < kDemoEndRecordBytes || data[size - kDemoEndRecordBytes] != kEndTag) {
            return refuse(error, "damaged or truncated (its checksum does not match)");
        }
        uint64_t stored = 0;
        // The end record's tag is 9 bytes from the end, and its hash takes the last 8 bytes.
        Reader trailer(data + size - 8, 8);
        trailer.uint(stored);
        if (fnv1a(data, size - 8) != stored) {
            return refuse(error, "damaged or truncated (its checksum does not match)");
        }
        end = size - kDemoEndRecordBytes;
    }
    uint8_t versionLength = 0;
    // If this read fails, versionLength stays 0, and the truncation is then reported by the reads
    // that follow.
    if (r.uint(versionLength) && versionLength > kMaxDemoVersionLength) {
        return refuse(error, "bad game version in its header");
    }
    demo.gameVersion.resize(versionLength);
    // Format 2 skips these two fields, leaving gameSpeed and damageTaken at their defaults of 100.
    const bool withAssists = format >= 3;
    if (!r.bytes(demo.gameVersion.data(), versionLength) || !r.uint(demo.stepRate) ||
        (withAssists && (!r.uint(demo.gameSpeed) || !r.uint(demo.damageTaken))) ||
        !r.uint(demo.levelHash) || !getText(r, demo.physicsVersion) ||
        !getText(r, demo.importVersion) || size - r.left() > end) {
        return refuse(error, "truncated in its header");
    }
    if (demo.gameVersion != demoGameVersion()) {
        return refuse(error, "recorded by Oskra " + demo.gameVersion + ", this is Oskra " +
                                 demoGameVersion());
    }
    if (demo.physicsVersion != demoPhysicsVersion() || demo.importVersion != demoImportVersion()) {
        return refuse(error, "recorded with " + demo.physicsVersion + " and " + demo.importVersion +
                                 ", this game runs " + demoPhysicsVersion() + " and " +
                                 demoImportVersion());
    }
    // Only 60 steps a second is accepted; any other rate is refused.
    if (demo.stepRate != 60) {
        return refuse(error, "recorded at " + std::to_string(demo.stepRate) +
                                 " steps a second, this game steps 60");
    }
    // Both values must be among those that AssistOptions offers.
    if (std::find(std::begin(kGameSpeeds), std::end(kGameSpeeds), demo.gameSpeed) ==
            std::end(kGameSpeeds) ||
        std::find(std::begin(kDamageShares), std::end(kDamageShares), demo.damageTaken) ==
            std::end(kDamageShares)) {
        return refuse(error, "recorded at game speed " + std::to_string(demo.gameSpeed) +
                                 " % and damage " + std::to_string(demo.damageTaken) +
                                 " %, which the game does not offer");
    }
    const size_t headerEnd = size - r.left();
    // Limited to the bytes before the end record, so a finished file's trailer is never read as a
    // record.
    Reader records(data + headerEnd, end - headerEnd);
    uint32_t last = 0;
    bool cut = false; // the last record is not whole
    while (records.left() > 0 && !cut) {
        const size_t at = end - records.left();
        uint8_t tag = 0;
        // This read cannot fail, because the loop runs only while at least one byte is left.
        records.uint(tag);
        if (tag == kStepTag) {
            DemoStep s;
            if (!records.uint(s.keys) || !records.uint(s.flags) || !records.f32(s.yaw) ||
                !records.f32(s.pitch)) {
                // The loop stops here, and a finished file with a cut record is refused after the
                // loop.
                cut = true; // a recording killed inside its last step
                continue;
            }
            if ((s.keys & ~kAllKeys) != 0 || (s.flags & ~kDemoKnownFlags) != 0 ||
                !std::isfinite(s.yaw) || std::fabs(s.yaw) > kYawLimit || !std::isfinite(s.pitch) ||
                std::fabs(s.pitch) > kPitchLimit) {
                return refuse(error, "bad input in step " + std::to_string(demo.steps.size() + 1));
            }
            demo.steps.push_back(s);
        } else if (tag == kCheckTag) {
            DemoCheck c;
            if (!records.uint(c.step) || !records.uint(c.hash)) {
                cut = true;
                continue;
            }
            // Checks must name strictly increasing steps, each no later than the steps read so
            // far, so every check follows its own step.
            if (c.step <= last || c.step > demo.steps.size()) {
                return refuse(error, "hash " + std::to_string(demo.checks.size() + 1) +
                                         " names step " + std::to_string(c.step) + " out of order");
            }
            last = c.step;
            demo.checks.push_back(c);
        } else if (tag == kEndTag && !demo.finished && records.left() <= 8) {
            // Killed between its end and the finished mark: every step is there.
            break;
        } else {
            // at is the record's offset from the start of the file, including the header.
            return refuse(error, "bad record at byte " + std::to_string(at));
        }
    }
    // An unfinished file may end in the middle of a record, but a finished one, already checked by
    // its checksum, may not.
    if (demo.finished && cut) {
        return refuse(error, "truncated inside a record");
    }
    return demo;
}
// The file's bytes are held as a string no longer than kMaxDemoBytes, then decoded in place.
std::optional<DemoFile> readDemoFile(const std::string& path, std::string& error) {
    std::string bytes;
    const DataFileCheck check = readDataFile(path, kMaxDemoBytes, bytes);
    if (check.state != DataFileState::Readable) {
        // The reader names the path; the caller does too.
        return refuse(error, check.problem.substr(std::min(path.size() + 1, check.problem.size())));
    }
    return decodeDemo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
}

bool writeDemoFile(const std::string& path, const DemoFile& demo, std::string& error) {
    const std::vector<uint8_t> bytes = encodeDemo(demo);
    // writeFileAtomically returns an empty string on success and the reason otherwise.
    error = writeFileAtomically(path, std::string(bytes.begin(), bytes.end()));
    return error.empty();
}
