#include "model/import/ImportHelper.h"

#include "model/DataFile.h"
#include "model/import/ImportSeal.h"
#include "model/import/ImportWire.h"
#include "model/import/SceneImport.h"

#include <algorithm>
#include <assimp/DefaultIOSystem.h>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <new>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/time.h>
#include <unistd.h>

// A test build names what its helper tries once sealed and limited, before each file; the game has
// no such entry, so the reference stays null there.
extern "C" void oskraImportSealTrial(const char* modelPath) __attribute__((weak));

namespace {
const char* const kHelperSwitch = "--oskra-import-helper";
const char* const kHelperName = "oskra-import-helper";
constexpr int kAnswerFd = 3;

// The files a reader opens beside the model (an OBJ's material library) get the same checks as
// the model: a FIFO named there must not hold the helper until its time runs out.
class RegularFilesOnly : public Assimp::DefaultIOSystem {
public:
    explicit RegularFilesOnly(std::uint64_t limit) : limit_(limit) {}
    bool Exists(const char* file) const override {
        return checkDataFile(file, limit_).state == DataFileState::Readable;
    }
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        return Exists(file) ? DefaultIOSystem::Open(file, mode) : nullptr;
    }

private:
    std::uint64_t limit_;
};

// Drops the faces that name a vertex past their mesh's vertex list, as the loaders would drop
// them later anyway.
void dropFacesPastTheirVertices(aiScene& scene) {
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
        aiMesh* mesh = scene.mMeshes[m];
        if (mesh == nullptr || mesh->mFaces == nullptr) {
            continue;
        }
        unsigned int kept = 0;
        for (unsigned int f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            const bool within = std::all_of(face.mIndices, face.mIndices + face.mNumIndices,
                                            [&](unsigned int i) { return i < mesh->mNumVertices; });
            if (within) {
                std::swap(mesh->mFaces[kept++], mesh->mFaces[f]);
            }
        }
        // The dropped faces stay in the array past the count and are freed with it.
        mesh->mNumFaces = kept;
    }
}

// The wall clock of one file: past it SIGALRM ends the helper. Zero stops the clock.
void wallClock(double seconds) {
    const auto micros = seconds > 0.0 ? std::max(static_cast<long long>(seconds * 1e6), 1LL) : 0;
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(micros / 1000000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(micros % 1000000);
    ::setitimer(ITIMER_REAL, &timer, nullptr);
}

// The clock stops first: the game may be slow to read, which is no fault of the file.
void answer(AnswerKind kind, const void* data, std::size_t size) {
    wallClock(0.0);
    if (!writeAnswer(kAnswerFd, kind, data, size)) {
        ::_exit(0); // the game is gone, or gave up on this helper
    }
}

void refuse(const char* text) {
    answer(AnswerKind::Refusal, text, std::strlen(text));
}

void importFile(const PlannedImport& file, std::uint64_t memoryBytes) {
    Assimp::Importer importer;
    importer.SetIOHandler(new RegularFilesOnly(memoryBytes));
    // Read first, then drop faces past their vertices, then post-process: the post-processing
    // steps read the vertex a face names without a check, and what a read past the list does
    // depends on what happens to lie there.
    const aiScene* scene = importer.ReadFile(file.path, 0);
    if (scene != nullptr) {
        dropFacesPastTheirVertices(*const_cast<aiScene*>(scene));
        scene = importer.ApplyPostProcessing(file.flags);
    }
    if (scene == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0 ||
        scene->mRootNode == nullptr) {
        refuse(importer.GetErrorString());
        return;
    }
    // Mended before it is written: a bone listed twice would come back as two bones.
    ownBonesOnce(*const_cast<aiScene*>(scene));
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(scene, "assbin");
    if (blob == nullptr) {
        refuse(exporter.GetErrorString());
    } else if (blob->size > kAnswerLimit) {
        refuse(kImportTooLarge);
    } else {
        answer(AnswerKind::Scene, blob->data, blob->size);
    }
}

[[noreturn]] void importShare(int argc, char** argv) {
    // Nothing of the game's but the answer channel and the standard streams stays open.
    ::close_range(kAnswerFd + 1, ~0U, 0);
    // A helper outlives nothing it works for, also when the game went before this line.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != static_cast<pid_t>(std::atol(argv[2]))) {
        ::_exit(1);
    }
    // No file may grow: an importer's complaint on standard error redirected to a file fails
    // instead of ending the helper.
    std::signal(SIGXFSZ, SIG_IGN);
    std::set_new_handler([] { ::_exit(kExitTooLarge); });
    const ImportLimits limits{std::strtoull(argv[3], nullptr, 10),
                              static_cast<unsigned int>(std::strtoul(argv[4], nullptr, 10)),
                              std::strtod(argv[5], nullptr)};
    std::vector<PlannedImport> files;
    std::vector<std::string> folders;
    for (int i = 6; i + 1 < argc; i += 2) {
        files.push_back(
            {argv[i + 1], static_cast<unsigned int>(std::strtoul(argv[i], nullptr, 10))});
        const std::string folder = std::filesystem::path(argv[i + 1]).parent_path();
        folders.push_back(folder.empty() ? "." : folder);
    }
    // One second more than the files' own, so each file's soft limit stays below the hard one.
    const int statm =
        limitHelper(limits.memoryBytes, std::uint64_t(limits.cpuSeconds) * files.size() + 1);
    sealHelper(folders);
    for (const PlannedImport& file : files) {
        limitFile(statm, limits.memoryBytes, limits.cpuSeconds);
        wallClock(limits.wallSeconds);
        if (oskraImportSealTrial != nullptr) {
            oskraImportSealTrial(file.path.c_str());
        }
        importFile(file, limits.memoryBytes);
    }
    // Ends without freeing what is left: the process is about to go.
    ::_exit(0);
}

// Runs before main when this process is an import helper, whatever program it is (the game, a
// test, a benchmark or a fuzz target), and never returns then.
__attribute__((constructor)) void runAsImportHelper(int argc, char** argv, char**) {
    if (argc >= 6 && argv != nullptr && std::strcmp(argv[1], kHelperSwitch) == 0) {
        importShare(argc, argv);
    }
}

// The helper's command line: its name, the switch, the game's process id, the limits and the
// files with their flags.
std::vector<std::string> helperArguments(const ImportLimits& limits,
                                         const std::vector<PlannedImport>& files) {
    char wall[32];
    std::snprintf(wall, sizeof wall, "%.17g", limits.wallSeconds);
    std::vector<std::string> arguments = {kHelperName,
                                          kHelperSwitch,
                                          std::to_string(::getpid()),
                                          std::to_string(limits.memoryBytes),
                                          std::to_string(limits.cpuSeconds),
                                          wall};
    for (const PlannedImport& file : files) {
        arguments.push_back(std::to_string(file.flags));
        arguments.push_back(file.path);
    }
    return arguments;
}

void warnAboutAMissingSealOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const SealSupport support = sealSupport();
        if (!support.seccomp) {
            std::cout << "WARNING: this kernel offers no seccomp filter: model files are imported "
                         "without one"
                      << std::endl;
        }
        if (!support.landlock) {
            std::cout << "WARNING: this kernel offers no Landlock: model imports may read files "
                         "outside their models' folders"
                      << std::endl;
        }
    });
}

// Nothing of the game's environment (LD_PRELOAD above all) reaches a helper.
std::vector<std::string> helperEnvironment([[maybe_unused]] const ImportLimits& limits) {
    // The OBJ reader fills a fresh 16 MiB buffer before it reads a byte: on huge pages that is a
    // few page faults instead of four thousand.
    std::vector<std::string> env = {"GLIBC_TUNABLES=glibc.malloc.hugetlb=1"};
#if defined(OSKRA_ADDRESS_SANITIZER)
    // No single block of the import may pass the bound, and a helper ends without freeing what
    // its last file left. A helper that faults inside the importer dies by its signal as in the
    // plain build, so the file is refused naming it. A sealed helper cannot start the symbolizer.
    env.push_back("ASAN_OPTIONS=detect_leaks=0:symbolize=0:max_allocation_size_mb=" +
                  std::to_string(limits.memoryBytes >> 20) +
                  ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0");
    if (const char* undefined = std::getenv("UBSAN_OPTIONS")) {
        env.push_back(std::string("UBSAN_OPTIONS=") + undefined);
    }
#endif
    return env;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

// Standard error stays the game's, so an importer's own complaint (an assertion text, a sanitizer
// report) is still seen; every other descriptor but the answer pipe is closed, and signals the
// game ignores or blocks are the helper's defaults again.
bool startHelper(const std::vector<PlannedImport>& files, const ImportLimits& limits, pid_t& pid,
                 int& fd) {
    warnAboutAMissingSealOnce();
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    // A scene comes back in fewer, larger reads.
    ::fcntl(ends[0], F_SETPIPE_SZ, 1 << 20);
    std::vector<std::string> arguments = helperArguments(limits, files);
    std::vector<std::string> environment = helperEnvironment(limits);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], kAnswerFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, kAnswerFd + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t helper = -1;
    const int spawned = ::posix_spawn(&helper, "/proc/self/exe", &actions, &attributes,
                                      pointersTo(arguments).data(), pointersTo(environment).data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return false;
    }
    pid = helper;
    fd = ends[0];
    return true;
}
