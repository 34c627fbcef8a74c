#include "model/IsolatedImport.h"

#include "model/DataFile.h"
#include "model/SceneImport.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
#define OSKRA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSKRA_ADDRESS_SANITIZER 1
#endif
#endif

namespace {
// The child is this binary started with these arguments:
//   <name> --oskra-import-child <path> <flags> <memory bytes> <cpu seconds>
const char* const kChildSwitch = "--oskra-import-child";
constexpr int kResultFd = 3; // where the child writes its answer
constexpr int kExitTooLarge = 86;
constexpr char kSceneTag = 'S';
constexpr char kErrorTag = 'E';

// ---- the child -------------------------------------------------------------------------------

bool writeAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = ::write(fd, bytes, size);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        bytes += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// The files a reader opens beside the model (an OBJ's material library) get the same checks as
// the model: a FIFO named there must not hold the child until its time runs out.
class RegularFilesOnly : public Assimp::DefaultIOSystem {
public:
    explicit RegularFilesOnly(std::uint64_t limit) : limit_(limit) {}
    bool Exists(const char* file) const override {
        return checkDataFile(file, limit_).state == DataFileState::Readable;
    }
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        if (checkDataFile(file, limit_).state != DataFileState::Readable) {
            return nullptr;
        }
        return DefaultIOSystem::Open(file, mode);
    }

private:
    std::uint64_t limit_;
};

std::uint64_t addressSpaceInUse() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    char text[128] = {};
    const ssize_t got = fd >= 0 ? ::read(fd, text, sizeof text - 1) : -1;
    if (fd >= 0) {
        ::close(fd);
    }
    return got > 0 ? std::strtoull(text, nullptr, 10) * std::uint64_t(::sysconf(_SC_PAGESIZE)) : 0;
}

void limitChild(std::uint64_t memoryBytes, unsigned long cpuSeconds) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Past the soft limit the kernel sends SIGXCPU, a second later SIGKILL.
    const rlimit cpu{cpuSeconds, cpuSeconds + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
#if !defined(OSKRA_ADDRESS_SANITIZER)
    // The sanitizer's shadow memory takes terabytes of address space: there the parent bounds the
    // child through the sanitizer's own allocator options instead.
    const rlim_t space = addressSpaceInUse() + memoryBytes;
    const rlimit memory{space, space};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    std::set_new_handler([] { ::_exit(kExitTooLarge); });
}

[[noreturn]] void answer(char tag, const void* data, size_t size) {
    const bool sent = writeAll(kResultFd, &tag, 1) && writeAll(kResultFd, data, size);
    ::_exit(sent ? 0 : 1);
}

[[noreturn]] void serveImport(const char* path, unsigned int flags, std::uint64_t memoryBytes,
                              unsigned long cpuSeconds) {
    limitChild(memoryBytes, cpuSeconds);
    Assimp::Importer importer;
    importer.SetIOHandler(new RegularFilesOnly(memoryBytes));
    const aiScene* scene = importer.ReadFile(path, flags);
    if (scene == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0 ||
        scene->mRootNode == nullptr) {
        const char* text = importer.GetErrorString();
        answer(kErrorTag, text, std::strlen(text));
    }
    // Mended before it is written: a bone listed twice would come back as two bones.
    ownBonesOnce(*const_cast<aiScene*>(scene));
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(scene, "assbin");
    if (blob == nullptr) {
        const char* text = exporter.GetErrorString();
        answer(kErrorTag, text, std::strlen(text));
    }
    // The child ends here without freeing anything: the process is about to go.
    answer(kSceneTag, blob->data, blob->size);
}

// Runs before main when this process is an import child, whatever program it is (the game, a
// test, a benchmark or a fuzz target), and never returns then.
__attribute__((constructor)) void runAsImportChild(int argc, char** argv, char**) {
    if (argc != 6 || argv == nullptr || std::strcmp(argv[1], kChildSwitch) != 0) {
        return;
    }
    serveImport(argv[2], static_cast<unsigned int>(std::strtoul(argv[3], nullptr, 10)),
                std::strtoull(argv[4], nullptr, 10), std::strtoul(argv[5], nullptr, 10));
}

// ---- the parent ------------------------------------------------------------------------------

struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe() {
        for (int fd : {read, write}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
};

// Descriptors above the three standard ones and the child's result descriptor, so that the
// child's dup2 onto kResultFd always makes a new descriptor without close-on-exec.
int movedAbove(int fd) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kResultFd + 1);
    ::close(fd);
    return moved;
}

std::vector<std::string> childEnvironment(const ImportLimits& limits) {
    std::vector<std::string> env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        env.emplace_back(*entry);
    }
#if defined(OSKRA_ADDRESS_SANITIZER)
    const std::uint64_t megabytes = limits.memoryBytes >> 20;
    std::string options = "ASAN_OPTIONS=";
    for (auto it = env.begin(); it != env.end(); ++it) {
        if (it->rfind(options, 0) == 0) {
            options = *it + ":";
            env.erase(it);
            break;
        }
    }
    // What the import allocates is bounded by the sanitizer's allocator; the child never frees
    // its scene (it ends at once), so its leak check is off.
    options += "detect_leaks=0:max_allocation_size_mb=" + std::to_string(megabytes) +
               ":hard_rss_limit_mb=" + std::to_string(megabytes + 512);
    env.push_back(options);
#else
    (void)limits;
#endif
    return env;
}

std::string signalText(int signal) {
    const char* name = ::sigdescr_np(signal);
    return "signal " + std::to_string(signal) + (name != nullptr ? std::string(", ") + name : "");
}
} // namespace

IsolatedImport importInChild(const std::string& path, unsigned int flags,
                             const ImportLimits& limits) {
    IsolatedImport result;
    const DataFileCheck check = checkDataFile(path, limits.memoryBytes);
    if (check.state != DataFileState::Readable) {
        result.error = check.state == DataFileState::Missing
                           ? "Unable to open file \"" + path + "\"."
                           : check.problem;
        return result;
    }

    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        result.error = "the importer could not be started";
        return result;
    }
    Pipe pipe;
    pipe.read = movedAbove(ends[0]);
    pipe.write = movedAbove(ends[1]);

    const std::vector<std::string> args = {"oskra-model-import",
                                           kChildSwitch,
                                           path,
                                           std::to_string(flags),
                                           std::to_string(limits.memoryBytes),
                                           std::to_string(limits.cpuSeconds)};
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const std::vector<std::string> env = childEnvironment(limits);
    std::vector<char*> envp;
    for (const std::string& entry : env) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    // A fresh exec, not a bare fork: the parent has GL and sound threads whose locks a forked
    // child could inherit held. Standard error stays the game's, so an importer's own complaint
    // (an assertion text, a sanitizer report) is still seen.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe.write, kResultFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, kResultFd + 1);
    pid_t child = -1;
    const int spawned =
        ::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe.write);
    pipe.write = -1;
    if (spawned != 0) {
        result.error = "the importer could not be started";
        return result;
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(limits.wallSeconds));
    std::string answer;
    bool timedOut = false;
    bool tooLarge = false;
    char buffer[1 << 16];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd waiting{pipe.read, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        const ssize_t got = ::read(pipe.read, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        if (answer.size() + static_cast<size_t>(got) > limits.memoryBytes + 1) {
            tooLarge = true;
            break;
        }
        answer.append(buffer, static_cast<size_t>(got));
    }
    if (timedOut || tooLarge) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.childPeakKilobytes = usage.ru_maxrss;

    const bool exited = WIFEXITED(status);
    const int code = exited ? WEXITSTATUS(status) : -1;
    if (timedOut) {
        std::ostringstream text;
        text << "the import took longer than " << limits.wallSeconds << " s";
        result.error = text.str();
    } else if (tooLarge || (exited && code == kExitTooLarge)) {
        result.error = kImportTooLarge;
    } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
        result.error = "the import took more than " + std::to_string(limits.cpuSeconds) +
                       " s of processor time";
    } else if (WIFSIGNALED(status)) {
        result.error = "the importer crashed on this file (" + signalText(WTERMSIG(status)) + ")";
    } else if (!exited || code != 0 || answer.empty()) {
        result.error =
            "the importer stopped on this file (exit status " + std::to_string(code) + ")";
    } else if (answer[0] == kErrorTag) {
        result.error = answer.substr(1);
    } else if (answer[0] == kSceneTag) {
        result.imported = true;
        result.scene = std::move(answer);
        result.scene.erase(0, 1);
    } else {
        result.error = "the importer answered with something other than a scene";
    }
    return result;
}
