#pragma once
// Reading model files in import helpers, away from the game. The importer's readers trust the
// files they parse: a few changed bytes can make one crash, abort, loop or ask for gigabytes, or
// take over the process. A helper (ImportHelper.h) imports its share of the files in order, each
// within its own limits, and sends each scene back in the importer's own binary format. A file its
// helper dies on, or that overruns its limits or takes too long, is a refused file, and the game
// goes on. No helper outlives the files it was given.
#include <cstdint>
#include <string>
#include <vector>

// The memory one import may add to its helper: far more than any model of the game takes (the
// largest, a level wall, peaks near 25 MiB) and far less than the machines the game runs on have.
// The file itself is bounded by the same amount.
inline constexpr std::uint64_t kModelImportLimit = std::uint64_t(512) << 20;

// The refusal text for a file whose import would pass kModelImportLimit.
inline constexpr const char* kImportTooLarge = "the file needs more memory than a model may take";

struct ImportLimits {
    std::uint64_t memoryBytes = kModelImportLimit;
    // Every model of the level imports in well under a second, also in the sanitizer build.
    unsigned int cpuSeconds = 20;
    double wallSeconds = 40.0;

    bool operator==(const ImportLimits& other) const {
        return memoryBytes == other.memoryBytes && cpuSeconds == other.cpuSeconds &&
               wallSeconds == other.wallSeconds;
    }
};

struct IsolatedImport {
    bool imported = false;
    std::string scene;           // the scene in the importer's binary format, when imported
    std::string error;           // why the file was refused, when not
    long childPeakKilobytes = 0; // the helper's peak resident memory
};

// Imports the file in a helper. A file named to importAhead is already on its way: its answer is
// taken, not asked for again. The file must be a regular file of at most the memory bound; FIFOs,
// devices and the like are refused before anything is started.
IsolatedImport importInChild(const std::string& path, unsigned int flags,
                             const ImportLimits& limits = ImportLimits());

struct PlannedImport {
    std::string path;
    unsigned int flags = 0;

    bool operator==(const PlannedImport& other) const {
        return path == other.path && flags == other.flags;
    }
};

// Names the files the program is about to import, in the order it will ask for them: two helpers
// start at once, each with every other file, and import while the program builds what came back
// before. Paths are taken relative to the working directory of this call. A file asked for out of
// this order is imported alone and ends the plan, with its helpers.
void importAhead(const std::vector<PlannedImport>& files,
                 const ImportLimits& limits = ImportLimits());

// Ends the plan: helpers still at work on files nobody asked for are stopped.
void endImports();

// Programs that build the level again and again in one process (the tests' frame-rate tables)
// keep each scene imported from then on: a file asked for again with the same flags and limits,
// still the same file on disk (device, inode, size, modification and change times), is answered
// from memory, and no helper starts for it. Off unless asked for: the game builds its level once
// and would only hold a second copy of every model. Turning it off forgets what was kept.
void keepImportedScenes(bool keep);
