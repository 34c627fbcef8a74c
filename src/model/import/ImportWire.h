#pragma once
// The answers an import helper sends the game over its pipe: for each file it was given, in
// order, one frame of a fixed header followed by the scene in the importer's own binary format
// ("assbin") or by the reason the file was refused. The game never trusts a header: a length past
// the bound or an unknown kind ends the helper.
#include <cstddef>
#include <cstdint>

struct IsolatedImport;

// The largest scene one answer may carry. The level's largest, the way marks, comes to 0.85 MiB
// in the importer's format: the bound takes models some seventy times as detailed.
inline constexpr std::uint64_t kAnswerLimit = std::uint64_t(64) << 20;

enum class AnswerKind : std::uint64_t { Scene = 0x4e435353, Refusal = 0x46455253 };

// Writes one whole frame, with the writer's peak resident memory so far; false when the game is
// gone.
bool writeAnswer(int fd, AnswerKind kind, const void* data, std::size_t size);

enum class AnswerRead { Whole, Ended, TimedOut, TooLarge, Malformed };

// Reads the next frame within `seconds`, its body straight into the scene or the refusal text of
// `answer`.
AnswerRead readAnswer(int fd, double seconds, IsolatedImport& answer);
