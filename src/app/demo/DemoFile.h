#pragma once
// A recorded demo: the input every fixed physics step consumed and a hash of the simulation's state
// once a second, so a replay can prove it comes out the same. The file is a small versioned binary
// (docs/demo-files.md describes it byte by byte): a header, then one record per step and per hash
// in the order they happened, so a recording is streamed to disk as it is played, and a finished
// file ends in a checksum. A recording cut short (the game killed) has no end and is read up to
// its last whole record. Reading refuses anything this game did not write, and never holds more
// than kMaxDemoBytes of it.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

inline constexpr char kDemoMagic[8] = {'O', 'S', 'K', 'R', 'A', 'D', 'E', 'M'};
inline constexpr uint16_t kDemoFormat = 3;
// Format 2 had no assist fields: it plays at full speed and full damage.
inline constexpr uint16_t kDemoOldestFormat = 2;
// Eight hours at 60 steps a second; a bigger file is refused before it is read.
inline constexpr size_t kMaxDemoBytes = 32u * 1024u * 1024u;
inline constexpr size_t kMaxDemoVersionLength = 64;
// Steps between two hashes: one second at 60 steps a second.
inline constexpr uint32_t kDemoCheckEvery = 60;

// The keys the cub polls, one bit each in a step's key mask, in this order.
inline constexpr int kDemoKeyCount = 10;
extern const int kDemoKeys[kDemoKeyCount];

// A step's flags.
inline constexpr uint8_t kDemoCubStands = 1; // the free camera flew; the cub stood
inline constexpr uint8_t kDemoRestart = 2;   // the game restarted just before this step
inline constexpr uint8_t kDemoKnownFlags = kDemoCubStands | kDemoRestart;

struct DemoStep {
    uint16_t keys = 0; // bit i: kDemoKeys[i] held
    uint8_t flags = 0;
    float yaw = 0.0f; // the camera's angles the cub walked by, in degrees
    float pitch = 0.0f;
};

struct DemoCheck {
    uint32_t step = 0; // the hash of the state after this many steps (1 = after the first)
    uint64_t hash = 0;
};

struct DemoFile {
    std::string gameVersion; // the game that recorded it; another version's demo is refused
    uint16_t stepRate = 60;  // fixed steps per second
    // The assists the run was played with: its pace, and the share of damage the cub took (that
    // changes the run itself, so a replay must take the same).
    uint8_t gameSpeed = 100;
    uint8_t damageTaken = 100;
    // The level's collision geometry as the physics side holds it after import (its hash), and the
    // physics and import libraries that built it: a replay on anything else cannot come out the
    // same, and is refused before it starts.
    uint64_t levelHash = 0;
    std::string physicsVersion;
    std::string importVersion;
    std::vector<DemoStep> steps;
    std::vector<DemoCheck> checks; // strictly increasing steps, none past the last step
    bool finished = true;          // false: a recording cut short, read up to its last record
};

// The version this game writes into its demos and accepts from them, and the versions of the
// physics and import libraries it was built with.
const std::string& demoGameVersion();
const std::string& demoPhysicsVersion();
const std::string& demoImportVersion();

// Bytes of one record of each kind, tag included.
inline constexpr size_t kDemoStepRecordBytes = 1 + 2 + 1 + 4 + 4;
inline constexpr size_t kDemoCheckRecordBytes = 1 + 4 + 8;
inline constexpr size_t kDemoEndRecordBytes = 1 + 8;

// The pieces of a file, for a writer that streams them: the header (of a finished file or of one
// still being written), one record, and the end record closing a finished file whose bytes so
// far (header marked finished) hash to `sumSoFar`.
std::vector<uint8_t> encodeDemoHeader(const DemoFile& demo, bool finished);
std::vector<uint8_t> encodeDemoStep(const DemoStep& step);
std::vector<uint8_t> encodeDemoCheck(const DemoCheck& check);
std::vector<uint8_t> encodeDemoEnd(uint64_t sumSoFar);
// Where in the header the finished mark stands.
inline constexpr size_t kDemoFinishedAt = sizeof kDemoMagic + 2;
// The yaw as the demo keeps it, wrapped into one turn (-180 to 180 degrees).
float wrappedYaw(float yaw);

// The whole finished file, the records in step order with each hash after its step.
std::vector<uint8_t> encodeDemo(const DemoFile& demo);
// The bytes as a demo of this game, or nothing with the reason in `error`.
std::optional<DemoFile> decodeDemo(const uint8_t* data, size_t size, std::string& error);
// Reads at most kMaxDemoBytes from a regular file; refuses a bigger one, a FIFO, a device or a
// folder without reading (or blocking on) it.
std::optional<DemoFile> readDemoFile(const std::string& path, std::string& error);
// Written whole to a temporary beside `path`, flushed, then renamed over it.
bool writeDemoFile(const std::string& path, const DemoFile& demo, std::string& error);

// 64-bit FNV-1a, the hash of the file's trailer and of the simulation state.
uint64_t fnv1a(const void* data, size_t size, uint64_t hash = 14695981039346656037ull);
