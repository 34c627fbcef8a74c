#pragma once
// The answers an import helper sends the game over its pipe: for each file it was given, in
// order, one frame of a fixed header followed by the scene in the importer's own binary format
// ("assbin") or by the reason the file was refused. The game never trusts a header: a length past
// the bound or an unknown kind ends the helper.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// The largest scene one answer may carry. The level's largest, the way marks, comes to 0.85 MiB
// in the importer's format: the bound takes models some seventy times as detailed.
inline constexpr std::uint64_t kAnswerLimit = std::uint64_t(64) << 20;

enum class AnswerKind : std::uint32_t { Scene = 0x4e435353, Refusal = 0x46455253 };

struct AnswerHeader {
    std::uint32_t kind = 0;
    std::uint32_t unused = 0;
    std::uint64_t length = 0;       // of the scene or refusal text that follows
    std::int64_t peakKilobytes = 0; // the helper's peak resident memory so far
};

struct Answer {
    AnswerKind kind = AnswerKind::Refusal;
    std::string body;
    std::int64_t peakKilobytes = 0;
};

// Writes one whole frame; false when the game is gone.
bool writeAnswer(int fd, AnswerKind kind, const void* data, std::size_t size,
                 std::int64_t peakKilobytes);

enum class AnswerRead { Whole, Ended, TimedOut, TooLarge, Malformed };

// Reads the next frame before the deadline, straight into the answer's own buffer.
AnswerRead readAnswer(int fd, std::chrono::steady_clock::time_point deadline, Answer& answer);
