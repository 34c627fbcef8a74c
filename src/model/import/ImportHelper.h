#pragma once
// The import helper: the game's own binary started afresh (no window, GL context or sound thread
// to inherit) with the switch below, a share of the level's model files and their limits. It
// seals itself (ImportSeal.h), then imports its files one at a time in order, each with the
// loader's flags and its own limits, and writes one answer per file to descriptor 3
// (ImportWire.h). It ends once its last answer is written, or by the kernel on a file it dies on.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct ImportLimits;

inline constexpr const char* kHelperSwitch = "--oskra-import-helper";
inline constexpr const char* kHelperName = "oskra-import-helper";
inline constexpr int kAnswerFd = 3;
// How a helper ends when an allocation passes its memory limit.
inline constexpr int kExitTooLarge = 86;

struct HelperFile {
    std::string path; // relative to the working directory the helper starts in
    unsigned int flags = 0;
};

// The helper's command line: its name, the switch, the game's process id, the limits and the
// files with their flags.
std::vector<std::string> helperArguments(pid_t game, const ImportLimits& limits,
                                         const std::vector<HelperFile>& files);
