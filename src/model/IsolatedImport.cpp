#include "model/IsolatedImport.h"

#include "model/DataFile.h"
#include "model/SceneImport.h"

#include <algorithm>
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
#include <mutex>
#include <new>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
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

// Three processes take part. The game (or any program linking the loaders) starts its import
// server once: its own binary, executed afresh with the argument below, so that it holds no GL
// context, no sound thread and no lock of the game's. The server is single-threaded and forks one
// short-lived child per file; the child sets its limits, imports, and writes the scene into a
// pipe to the server, which watches the clock, waits for the child and answers the game. A fresh
// exec per file would cost every import the start-up of the whole program.
namespace {
const char* const kServerSwitch = "--oskra-import-server";
constexpr int kServerFd = 3; // the server's end of its socket to the game
constexpr int kExitTooLarge = 86;
constexpr char kSceneTag = 'S';
constexpr char kErrorTag = 'E';

bool writeAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = ::send(fd, bytes, size, MSG_NOSIGNAL);
        const ssize_t written = done < 0 && errno == ENOTSOCK ? ::write(fd, bytes, size) : done;
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Reads exactly `size` bytes before the deadline; false on end of file, error or time out.
bool readAll(int fd, void* data, size_t size, Clock::time_point deadline) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd waiting{fd, POLLIN, 0};
        const int ready =
            left.count() > 0 ? ::poll(&waiting, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

struct Request {
    std::uint32_t flags;
    std::uint32_t cpuSeconds;
    std::uint64_t memoryBytes;
    double wallSeconds;
    std::uint32_t directoryLength; // the program's working directory, which relative paths name
    std::uint32_t pathLength;
};

struct Response {
    std::uint8_t imported;
    std::int64_t childPeakKilobytes;
    std::uint64_t length; // of the scene or of the error text that follows
};

// ---- the child: one file --------------------------------------------------------------------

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
    // The sanitizer's shadow memory takes terabytes of address space: there the server is bounded
    // through the sanitizer's own allocator options instead (see serverEnvironment).
    const rlim_t space = addressSpaceInUse() + memoryBytes;
    const rlimit memory{space, space};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    std::set_new_handler([] { ::_exit(kExitTooLarge); });
}

[[noreturn]] void answer(int fd, char tag, const void* data, size_t size) {
    const bool sent = writeAll(fd, &tag, 1) && writeAll(fd, data, size);
    ::_exit(sent ? 0 : 1);
}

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

[[noreturn]] void importOneFile(int resultFd, const std::string& directory, const std::string& path,
                                const Request& request) {
    limitChild(request.memoryBytes, request.cpuSeconds);
    if (::chdir(directory.c_str()) != 0) {
        const char* text = "the importer could not enter the working directory";
        answer(resultFd, kErrorTag, text, std::strlen(text));
    }
    Assimp::Importer importer;
    importer.SetIOHandler(new RegularFilesOnly(request.memoryBytes));
    // Read first, then drop faces past their vertices, then post-process: the post-processing
    // steps read the vertex a face names without a check, and what a read past the list does
    // depends on what happens to lie there.
    const aiScene* scene = importer.ReadFile(path, 0);
    if (scene != nullptr) {
        dropFacesPastTheirVertices(*const_cast<aiScene*>(scene));
        scene = importer.ApplyPostProcessing(request.flags);
    }
    if (scene == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0 ||
        scene->mRootNode == nullptr) {
        const char* text = importer.GetErrorString();
        answer(resultFd, kErrorTag, text, std::strlen(text));
    }
    // Mended before it is written: a bone listed twice would come back as two bones.
    ownBonesOnce(*const_cast<aiScene*>(scene));
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(scene, "assbin");
    if (blob == nullptr) {
        const char* text = exporter.GetErrorString();
        answer(resultFd, kErrorTag, text, std::strlen(text));
    }
    // The child ends here without freeing anything: the process is about to go.
    answer(resultFd, kSceneTag, blob->data, blob->size);
}

// ---- the server: a child per file, the clock and the verdict ---------------------------------

std::string signalText(int signal) {
    const char* name = ::sigdescr_np(signal);
    return "signal " + std::to_string(signal) + (name != nullptr ? std::string(", ") + name : "");
}

IsolatedImport importInForkedChild(const std::string& directory, const std::string& path,
                                   const Request& request) {
    IsolatedImport result;
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        result.error = "the importer could not be started";
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        ::close(kServerFd);
        importOneFile(ends[1], directory, path, request);
    }
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        result.error = "the importer could not be started";
        return result;
    }

    const Clock::time_point deadline = deadlineAfter(request.wallSeconds);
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
        pollfd waiting{ends[0], POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        if (answer.size() + static_cast<size_t>(got) > request.memoryBytes + 1) {
            tooLarge = true;
            break;
        }
        answer.append(buffer, static_cast<size_t>(got));
    }
    ::close(ends[0]);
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
        text << "the import took longer than " << request.wallSeconds << " s";
        result.error = text.str();
    } else if (tooLarge || (exited && code == kExitTooLarge)) {
        result.error = kImportTooLarge;
    } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
        result.error = "the import took more than " + std::to_string(request.cpuSeconds) +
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

// Runs the importer's common paths once in the server, so that each child starts with the work a
// first import does in a process (lazy symbol binding, the readers' and writers' first set-up)
// already done.
void warmUp() {
    static const char kTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                                    "f 1/1 2/2 3/3\n";
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFileFromMemory(kTriangle, sizeof kTriangle - 1, 0x80002B, "obj");
    if (scene != nullptr) {
        Assimp::Exporter exporter;
        exporter.ExportToBlob(scene, "assbin");
    }
}

[[noreturn]] void serveImports() {
    // The server ends with the program that started it, also when that one is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    warmUp();
    for (;;) {
        Request request{};
        const Clock::time_point forever = Clock::time_point::max();
        if (!readAll(kServerFd, &request, sizeof request, forever)) {
            ::_exit(0); // the program closed its end: it is done or gone
        }
        std::string directory(request.directoryLength, '\0');
        std::string path(request.pathLength, '\0');
        if (!readAll(kServerFd, directory.data(), directory.size(), forever) ||
            !readAll(kServerFd, path.data(), path.size(), forever)) {
            ::_exit(0);
        }
        const IsolatedImport result = importInForkedChild(directory, path, request);
        const std::string& body = result.imported ? result.scene : result.error;
        const Response response{static_cast<std::uint8_t>(result.imported),
                                result.childPeakKilobytes, body.size()};
        if (!writeAll(kServerFd, &response, sizeof response) ||
            !writeAll(kServerFd, body.data(), body.size())) {
            ::_exit(0);
        }
    }
}

// Runs before main when this process is an import server, whatever program it is (the game, a
// test, a benchmark or a fuzz target), and never returns then.
__attribute__((constructor)) void runAsImportServer(int argc, char** argv, char**) {
    if (argc == 2 && argv != nullptr && std::strcmp(argv[1], kServerSwitch) == 0) {
        serveImports();
    }
}

// ---- the program's side ----------------------------------------------------------------------

std::vector<std::string> serverEnvironment(const ImportLimits& limits) {
    std::vector<std::string> env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        env.emplace_back(*entry);
    }
    // Every symbol is bound when the server starts, once, instead of on first use in each child.
    env.emplace_back("LD_BIND_NOW=1");
    // The OBJ reader fills a fresh 16 MiB buffer in every child: on huge pages that is a few page
    // faults instead of four thousand, which took most of a small file's import.
    std::string tunables = "GLIBC_TUNABLES=";
    for (auto it = env.begin(); it != env.end(); ++it) {
        if (it->rfind(tunables, 0) == 0) {
            tunables = *it + ":";
            env.erase(it);
            break;
        }
    }
    env.push_back(tunables + "glibc.malloc.hugetlb=1");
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
    // No single block of the import may pass the bound; the children never free their scenes
    // (they end at once), so their leak check is off. A child that faults inside the importer
    // dies by its signal as in the plain build, so the file is refused naming it: the sanitizer's
    // own handler would report the fault and end the child with status 1 instead.
    options += "detect_leaks=0:max_allocation_size_mb=" + std::to_string(megabytes) +
               ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
    env.push_back(options);
#else
    (void)limits;
#endif
    return env;
}

class ImportServer {
public:
    ~ImportServer() { stop(); }

    // The server's answer, or false when it could not be started or stopped answering (it is then
    // ended, and the next import starts a new one).
    bool exchange(const Request& request, const std::string& directory, const std::string& path,
                  IsolatedImport& result, const ImportLimits& limits) {
        // A forked copy of the program (a test's death test) must not share its parent's server.
        if (pid_ > 0 && owner_ != ::getpid()) {
            pid_ = -1;
            fd_ = -1;
        }
        if (pid_ <= 0 && !start(limits)) {
            return false;
        }
        Response response{};
        const Clock::time_point deadline = deadlineAfter(request.wallSeconds + 10.0);
        if (writeAll(fd_, &request, sizeof request) &&
            writeAll(fd_, directory.data(), directory.size()) &&
            writeAll(fd_, path.data(), path.size()) &&
            readAll(fd_, &response, sizeof response, deadline) &&
            response.length <= request.memoryBytes) {
            std::string body(response.length, '\0');
            if (readAll(fd_, body.data(), body.size(), deadline)) {
                result.imported = response.imported != 0;
                result.childPeakKilobytes = response.childPeakKilobytes;
                (result.imported ? result.scene : result.error) = std::move(body);
                return true;
            }
        }
        stop();
        return false;
    }

private:
    bool start(const ImportLimits& limits) {
        int ends[2] = {-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            return false;
        }
        const char* const argv[] = {"oskra-import-server", kServerSwitch, nullptr};
        const std::vector<std::string> env = serverEnvironment(limits);
        std::vector<char*> envp;
        for (const std::string& entry : env) {
            envp.push_back(const_cast<char*>(entry.c_str()));
        }
        envp.push_back(nullptr);
        // Standard error stays the program's, so an importer's own complaint (an assertion text,
        // a sanitizer report) is still seen.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], kServerFd);
        posix_spawn_file_actions_addclosefrom_np(&actions, kServerFd + 1);
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr,
                                          const_cast<char* const*>(argv), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (spawned != 0) {
            ::close(ends[0]);
            return false;
        }
        pid_ = pid;
        fd_ = ends[0];
        owner_ = ::getpid();
        return true;
    }

    void stop() {
        if (pid_ > 0 && owner_ == ::getpid()) {
            ::close(fd_); // the server ends at the end of its input
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
        fd_ = -1;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    pid_t owner_ = -1;
};

std::mutex serverLock;

ImportServer& server() {
    // Never destroyed: ends with the process, and with it the server (its input closes).
    static ImportServer* const instance = new ImportServer();
    return *instance;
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
    std::vector<char> cwd(4096);
    const std::string directory = ::getcwd(cwd.data(), cwd.size()) != nullptr ? cwd.data() : ".";
    const Request request{flags,
                          limits.cpuSeconds,
                          limits.memoryBytes,
                          limits.wallSeconds,
                          static_cast<std::uint32_t>(directory.size()),
                          static_cast<std::uint32_t>(path.size())};
    const std::lock_guard<std::mutex> exclusive(serverLock);
    // A server that is gone (ended from outside, or with the thread that started it) is started
    // again once; a file never ends the server, only its own child.
    if (!server().exchange(request, directory, path, result, limits) &&
        !server().exchange(request, directory, path, result, limits)) {
        result = IsolatedImport();
        result.error = "the importer could not be reached";
    }
    return result;
}
