#include "app/demo/DemoFile.h"

#include <GLFW/glfw3.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#ifndef OSKRA_VERSION
#define OSKRA_VERSION "unknown"
#endif

const int kDemoKeys[kDemoKeyCount] = {GLFW_KEY_W,     GLFW_KEY_UP,   GLFW_KEY_S, GLFW_KEY_DOWN,
                                      GLFW_KEY_A,     GLFW_KEY_LEFT, GLFW_KEY_D, GLFW_KEY_RIGHT,
                                      GLFW_KEY_SPACE, GLFW_KEY_X};

namespace {
constexpr size_t kStepBytes = 2 + 1 + 4 + 4;
constexpr size_t kCheckBytes = 4 + 8;
constexpr size_t kTrailerBytes = 8;
constexpr uint16_t kAllKeys = (1u << kDemoKeyCount) - 1u;
constexpr float kPitchLimit = 89.0f;
// Far beyond any turn a player makes: a bigger yaw is damage, not play.
constexpr float kYawLimit = 1.0e6f;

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
} // namespace

const std::string& demoGameVersion() {
    static const std::string version = OSKRA_VERSION;
    return version;
}

uint64_t fnv1a(const void* data, size_t size, uint64_t hash) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

std::vector<uint8_t> encodeDemo(const DemoFile& demo) {
    Writer w;
    w.bytes(kDemoMagic, sizeof kDemoMagic);
    w.u16(kDemoFormat);
    const std::string version = demo.gameVersion.substr(0, kMaxDemoVersionLength);
    w.u8(static_cast<uint8_t>(version.size()));
    w.bytes(version.data(), version.size());
    w.u16(demo.stepRate);
    w.u32(static_cast<uint32_t>(demo.steps.size()));
    w.u32(static_cast<uint32_t>(demo.checks.size()));
    for (const DemoStep& s : demo.steps) {
        w.u16(s.keys);
        w.u8(s.flags);
        w.f32(s.yaw);
        w.f32(s.pitch);
    }
    for (const DemoCheck& c : demo.checks) {
        w.u32(c.step);
        w.u64(c.hash);
    }
    w.u64(fnv1a(w.out.data(), w.out.size()));
    return w.out;
}

std::optional<DemoFile> decodeDemo(const uint8_t* data, size_t size, std::string& error) {
    if (size > kMaxDemoBytes) {
        return refuse(error, "bigger than " + std::to_string(kMaxDemoBytes) + " bytes");
    }
    Reader r(data, size);
    char magic[sizeof kDemoMagic];
    if (!r.bytes(magic, sizeof magic) || std::memcmp(magic, kDemoMagic, sizeof magic) != 0) {
        return refuse(error, "not an Oskra demo");
    }
    uint16_t format = 0;
    if (!r.uint(format)) {
        return refuse(error, "truncated in its header");
    }
    if (format != kDemoFormat) {
        return refuse(error, "demo format " + std::to_string(format) + ", this game reads " +
                                 std::to_string(kDemoFormat));
    }
    // The trailer first: a damaged file is named as such, not by whichever field broke.
    if (size < kTrailerBytes) {
        return refuse(error, "truncated in its header");
    }
    uint64_t stored = 0;
    Reader trailer(data + size - kTrailerBytes, kTrailerBytes);
    trailer.uint(stored);
    if (fnv1a(data, size - kTrailerBytes) != stored) {
        return refuse(error, "damaged or truncated (its checksum does not match)");
    }

    DemoFile demo;
    uint8_t versionLength = 0;
    if (!r.uint(versionLength) || versionLength > kMaxDemoVersionLength) {
        return refuse(error, "bad game version in its header");
    }
    demo.gameVersion.resize(versionLength);
    uint32_t stepCount = 0;
    uint32_t checkCount = 0;
    if (!r.bytes(demo.gameVersion.data(), versionLength) || !r.uint(demo.stepRate) ||
        !r.uint(stepCount) || !r.uint(checkCount)) {
        return refuse(error, "truncated in its header");
    }
    if (demo.gameVersion != demoGameVersion()) {
        return refuse(error, "recorded by Oskra " + demo.gameVersion + ", this is Oskra " +
                                 demoGameVersion());
    }
    if (demo.stepRate != 60) {
        return refuse(error, "recorded at " + std::to_string(demo.stepRate) +
                                 " steps a second, this game steps 60");
    }
    // The counts must account for every byte, so they can be trusted before anything is reserved.
    const uint64_t body = static_cast<uint64_t>(stepCount) * kStepBytes +
                          static_cast<uint64_t>(checkCount) * kCheckBytes + kTrailerBytes;
    if (body != r.left()) {
        return refuse(error, "its step and hash counts do not match its size");
    }
    demo.steps.resize(stepCount);
    for (uint32_t i = 0; i < stepCount; ++i) {
        DemoStep& s = demo.steps[i];
        r.uint(s.keys);
        r.uint(s.flags);
        r.f32(s.yaw);
        r.f32(s.pitch);
        if ((s.keys & ~kAllKeys) != 0 || (s.flags & ~kDemoKnownFlags) != 0 ||
            !std::isfinite(s.yaw) || std::fabs(s.yaw) > kYawLimit || !std::isfinite(s.pitch) ||
            std::fabs(s.pitch) > kPitchLimit) {
            return refuse(error, "bad input in step " + std::to_string(i + 1));
        }
    }
    demo.checks.resize(checkCount);
    uint32_t last = 0;
    for (uint32_t i = 0; i < checkCount; ++i) {
        DemoCheck& c = demo.checks[i];
        r.uint(c.step);
        r.uint(c.hash);
        if (c.step <= last || c.step > stepCount) {
            return refuse(error, "hash " + std::to_string(i + 1) + " names step " +
                                     std::to_string(c.step) + " out of order");
        }
        last = c.step;
    }
    return demo;
}

std::optional<DemoFile> readDemoFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    struct stat info {};
    if (!in || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return refuse(error, "cannot be opened");
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxDemoBytes) {
        return refuse(error, "bigger than " + std::to_string(kMaxDemoBytes) + " bytes");
    }
    // One byte past the measured size, so a file that grew since is refused by its checksum.
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size) + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return decodeDemo(bytes.data(), bytes.size(), error);
}

bool writeDemoFile(const std::string& path, const DemoFile& demo, std::string& error) {
    const std::vector<uint8_t> bytes = encodeDemo(demo);
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            error = "cannot be written";
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot be written";
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
