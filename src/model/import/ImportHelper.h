#pragma once
// The import helper: the game's own binary started afresh (no window, GL context or sound thread
// to inherit) with a switch of its own, a share of the level's model files and their limits. It
// seals itself (ImportSeal.h), then imports its files one at a time in order, each with the
// loader's flags and its own limits, and writes one answer per file to descriptor 3
// (ImportWire.h). It ends once its last answer is written, or by the kernel on a file it dies on.
#include "model/import/IsolatedImport.h"

#include <sys/types.h>
#include <vector>

// How a helper ends when an allocation passes its memory limit.
inline constexpr int kExitTooLarge = 86;

// Starts a helper for the files (relative to the working directory), with the limits of each;
// `fd` is the game's end of its answer pipe, and both are left alone when no helper could start.
// Says once in a "WARNING: " line what of the seal this kernel cannot put in place.
bool startHelper(const std::vector<PlannedImport>& files, const ImportLimits& limits, pid_t& pid,
                 int& fd);
