#include "model/import/IsolatedImport.h"

#include "model/DataFile.h"
#include "model/import/SceneImport.h"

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
#include <deque>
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
// context, no sound thread and no lock of the game's. The server is single-threaded and forks
// short-lived children, each for a short run of files; a child sets each file's limits, imports it
// and writes the scene into a socket to the server, which watches each file's clock, judges each
// file and answers the game. A child that dies on a file is judged on that file alone: a file
// that was not its first is tried again first in a fresh child, so a file never pays for the one
// before it. A fresh exec per child would cost every import the start-up of the whole program.
namespace {
const char* const kServerSwitch = "--oskra-import-server";
constexpr int kServerFd = 3; // the server's end of its socket to the game
constexpr int kExitTooLarge = 86;
constexpr char kSceneTag = 'S';
constexpr char kErrorTag = 'E';
// Children importing at once: one per core of a usual two-core machine, while the program builds
// what came back before.
constexpr size_t kParallelImports = 2;
// Answers the server may hold for the program before it starts another child: the program names
// its files long before it reads them, and a modded file may make an answer as large as the
// import bound. The game's whole level comes to far less.
constexpr size_t kHeldAnswersBudget = size_t(64) << 20;
// Files one child imports, one after another. Each child costs a fork, fresh memory for the
// importer's buffers (the OBJ reader fills 16 MiB before it reads a byte) and an exit, which cost
// several times a small model's import; a short run shares them.
constexpr size_t kFilesPerChild = 8;
constexpr std::uint32_t kMaxRequestPath = 1 << 16;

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

// ---- the child: a run of files --------------------------------------------------------------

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

#if !defined(OSKRA_ADDRESS_SANITIZER)
std::uint64_t addressSpaceInUse() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    char text[128] = {};
    const ssize_t got = fd >= 0 ? ::read(fd, text, sizeof text - 1) : -1;
    if (fd >= 0) {
        ::close(fd);
    }
    return got > 0 ? std::strtoull(text, nullptr, 10) * std::uint64_t(::sysconf(_SC_PAGESIZE)) : 0;
}
#endif

std::uint64_t cpuSecondsUsed() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return std::uint64_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1; // rounded up
}

// Limits of the whole child: no core dumps, an allocation past the memory limit ends it as a file
// too large, and past the processor time of every file of its run the kernel kills it.
void limitChild(std::uint64_t cpuSecondsForRun) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    rlimit cpu{};
    ::getrlimit(RLIMIT_CPU, &cpu);
    cpu.rlim_max = std::min<rlim_t>(cpu.rlim_max, cpuSecondsUsed() + cpuSecondsForRun + 1);
    cpu.rlim_cur = cpu.rlim_max;
    ::setrlimit(RLIMIT_CPU, &cpu);
    std::set_new_handler([] { ::_exit(kExitTooLarge); });
}

// The limits of one file, counted from where the child stands, so that a file has the same bounds
// as the first of a run as the eighth. The kernel enforces the soft limits, which a process may
// move up to the hard ones: past the processor time it sends SIGXCPU, which ends the child.
void limitFile(std::uint64_t memoryBytes, unsigned long cpuSeconds) {
    rlimit cpu{};
    ::getrlimit(RLIMIT_CPU, &cpu);
    cpu.rlim_cur = std::min<rlim_t>(cpuSecondsUsed() + cpuSeconds, cpu.rlim_max);
    ::setrlimit(RLIMIT_CPU, &cpu);
#if !defined(OSKRA_ADDRESS_SANITIZER)
    // The sanitizer's shadow memory takes terabytes of address space: there the server is bounded
    // through the sanitizer's own allocator options instead (see serverEnvironment).
    rlimit memory{};
    ::getrlimit(RLIMIT_AS, &memory);
    memory.rlim_cur = std::min<rlim_t>(addressSpaceInUse() + memoryBytes, memory.rlim_max);
    ::setrlimit(RLIMIT_AS, &memory);
#else
    (void)memoryBytes;
#endif
}

// What precedes each answer a child sends: a scene or an error text of `length` bytes.
struct AnswerHeader {
    std::int64_t peakKilobytes; // the child's peak resident memory so far
    std::uint64_t length;
    char tag;
    char unused[7];
};

void answer(int fd, char tag, const void* data, size_t size) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    AnswerHeader header;
    std::memset(&header, 0, sizeof header);
    header.peakKilobytes = usage.ru_maxrss;
    header.length = size;
    header.tag = tag;
    if (!writeAll(fd, &header, sizeof header) || !writeAll(fd, data, size)) {
        ::_exit(1);
    }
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

// One file the program asked for, from its request to the verdict on it.
struct Job {
    Request request{};
    std::string directory;
    std::string path;
    bool started = false;  // handed to a child that has not answered it yet
    bool retried = false;  // its child died on it after other files: it goes first in a fresh one
    bool finished = false; // judged: the result holds the verdict
    IsolatedImport result;
};

void importFile(int fd, const Job& job) {
    limitFile(job.request.memoryBytes, job.request.cpuSeconds);
    if (::chdir(job.directory.c_str()) != 0) {
        const char* text = "the importer could not enter the working directory";
        answer(fd, kErrorTag, text, std::strlen(text));
        return;
    }
    Assimp::Importer importer;
    importer.SetIOHandler(new RegularFilesOnly(job.request.memoryBytes));
    // Read first, then drop faces past their vertices, then post-process: the post-processing
    // steps read the vertex a face names without a check, and what a read past the list does
    // depends on what happens to lie there.
    const aiScene* scene = importer.ReadFile(job.path, 0);
    if (scene != nullptr) {
        dropFacesPastTheirVertices(*const_cast<aiScene*>(scene));
        scene = importer.ApplyPostProcessing(job.request.flags);
    }
    if (scene == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0 ||
        scene->mRootNode == nullptr) {
        const char* text = importer.GetErrorString();
        answer(fd, kErrorTag, text, std::strlen(text));
        return;
    }
    // Mended before it is written: a bone listed twice would come back as two bones.
    ownBonesOnce(*const_cast<aiScene*>(scene));
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(scene, "assbin");
    if (blob == nullptr) {
        const char* text = exporter.GetErrorString();
        answer(fd, kErrorTag, text, std::strlen(text));
        return;
    }
    answer(fd, kSceneTag, blob->data, blob->size);
}

// Imports a run of files in order, one answer each. After each answer but the last the child
// waits for the server's go: the server holds back while the program has many answers unread.
[[noreturn]] void importRun(int fd, const std::vector<const Job*>& run, pid_t server) {
    // A child outlives nothing it works for: when the server goes (the program dropped it, or
    // ended), so does the child, also when the server went before this line.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != server) {
        ::_exit(1);
    }
    std::uint64_t cpuSecondsForRun = 0;
    for (const Job* job : run) {
        cpuSecondsForRun += job->request.cpuSeconds;
    }
    limitChild(cpuSecondsForRun);
    for (size_t i = 0; i < run.size(); ++i) {
        char go = 0;
        if (i > 0 && ::read(fd, &go, 1) != 1) {
            ::_exit(0); // the server is gone
        }
        importFile(fd, *run[i]);
    }
    // The child ends here without freeing what is left: the process is about to go.
    ::_exit(0);
}

// ---- the server: children for runs of files, the clock and the verdicts -----------------------

std::string signalText(int signal) {
    const char* name = ::sigdescr_np(signal);
    return "signal " + std::to_string(signal) + (name != nullptr ? std::string(", ") + name : "");
}

// A child and the files it was handed. Answers come back in the run's order.
struct Child {
    pid_t pid = -1;
    int fd = -1; // the server's end of the socket to the child
    std::vector<Job*> run;
    size_t answered = 0;        // run[answered] is the file it works on or waits to start
    std::string received;       // of the answer on its way
    bool waiting = false;       // for the server's go to start run[answered]
    Clock::time_point deadline; // of run[answered], while it works on it
    bool timedOut = false;
    bool tooLarge = false;
};

// The oldest file not yet judged: the one whose answer the program reads next.
const Job* awaitedJob(const std::deque<Job>& jobs) {
    const auto open =
        std::find_if(jobs.begin(), jobs.end(), [](const Job& job) { return !job.finished; });
    return open != jobs.end() ? &*open : nullptr;
}

bool waitsForChild(const Job& job) {
    return !job.started && !job.finished;
}

// Hands the next files nobody has started to a new child, in the order they were asked for: up
// to kFilesPerChild of them, a file retried after its child died on it only as the first.
void startChild(std::deque<Job>& jobs, std::vector<Child>& children) {
    Child child;
    for (Job& job : jobs) {
        if (!waitsForChild(job)) {
            continue;
        }
        if (!child.run.empty() && (job.retried || child.run.size() == kFilesPerChild)) {
            break;
        }
        child.run.push_back(&job);
    }
    if (child.run.empty()) {
        return;
    }
    int ends[2] = {-1, -1};
    const bool connected = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0;
    const pid_t server = ::getpid();
    const pid_t pid = connected ? ::fork() : -1;
    if (pid == 0) {
        ::close(ends[0]);
        ::close(kServerFd);
        importRun(ends[1], std::vector<const Job*>(child.run.begin(), child.run.end()), server);
    }
    if (connected) {
        ::close(ends[1]);
    }
    if (pid < 0) {
        if (connected) {
            ::close(ends[0]);
        }
        Job& job = *child.run.front();
        job.result.error = "the importer could not be started";
        job.finished = true;
        return;
    }
    for (Job* job : child.run) {
        job->started = true;
    }
    child.pid = pid;
    child.fd = ends[0];
    child.deadline = deadlineAfter(child.run.front()->request.wallSeconds);
    children.push_back(std::move(child));
}

// Waits for the child (killing it first when it overran) and judges the file it was on. A child
// that dies on a file after importing others may have been harmed by those: the file goes first
// in a fresh child, whose verdict stands. Files of the run it never reached go back to the queue.
void finishChild(Child& child) {
    if (child.fd >= 0) {
        ::close(child.fd);
        child.fd = -1;
    }
    ::kill(child.pid, SIGKILL); // gone already, or overran, or broke the answers' framing
    int status = 0;
    rusage usage{};
    while (::wait4(child.pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    child.pid = -1;
    if (child.answered == child.run.size()) {
        return;
    }
    for (size_t i = child.answered + 1; i < child.run.size(); ++i) {
        child.run[i]->started = false;
    }
    Job& job = *child.run[child.answered];
    const bool exited = WIFEXITED(status);
    const int code = exited ? WEXITSTATUS(status) : -1;
    const bool outOfCpu = WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU;
    if (child.answered > 0 && !child.timedOut && !child.tooLarge && !outOfCpu) {
        job.started = false;
        job.retried = true;
        return;
    }
    job.finished = true;
    job.result.childPeakKilobytes = usage.ru_maxrss;
    if (child.timedOut) {
        std::ostringstream text;
        text << "the import took longer than " << job.request.wallSeconds << " s";
        job.result.error = text.str();
    } else if (child.tooLarge || (exited && code == kExitTooLarge)) {
        job.result.error = kImportTooLarge;
    } else if (outOfCpu) {
        job.result.error = "the import took more than " + std::to_string(job.request.cpuSeconds) +
                           " s of processor time";
    } else if (WIFSIGNALED(status)) {
        job.result.error =
            "the importer crashed on this file (" + signalText(WTERMSIG(status)) + ")";
    } else {
        job.result.error =
            "the importer stopped on this file (exit status " + std::to_string(code) + ")";
    }
}

// Takes what the child wrote since the last call: each whole answer judges its file.
void readFromChild(Child& child) {
    char buffer[1 << 16];
    const ssize_t got = ::read(child.fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (got <= 0) {
        finishChild(child);
        return;
    }
    child.received.append(buffer, static_cast<size_t>(got));
    while (child.received.size() >= sizeof(AnswerHeader)) {
        if (child.answered == child.run.size()) {
            finishChild(child); // more than it was asked for: not an answer of this program's
            return;
        }
        AnswerHeader header;
        std::memcpy(&header, child.received.data(), sizeof header);
        Job& job = *child.run[child.answered];
        if (header.length > job.request.memoryBytes) {
            child.tooLarge = true;
            finishChild(child);
            return;
        }
        if (child.received.size() < sizeof header + header.length) {
            return;
        }
        if (header.tag == kSceneTag) {
            job.result.imported = true;
            job.result.scene = child.received.substr(sizeof header, header.length);
        } else if (header.tag == kErrorTag) {
            job.result.error = child.received.substr(sizeof header, header.length);
        } else {
            // The framing is broken: nothing more the child sends can be trusted.
            job.result.error = "the importer answered with something other than a scene";
            job.finished = true;
            ++child.answered;
            finishChild(child);
            return;
        }
        job.result.childPeakKilobytes = header.peakKilobytes;
        job.finished = true;
        child.received.erase(0, sizeof header + header.length);
        ++child.answered;
        child.waiting = child.answered < child.run.size();
    }
}

// Takes one whole request off the front of `input`, when it holds one.
bool takeRequest(std::string& input, Job& job) {
    if (input.size() < sizeof(Request)) {
        return false;
    }
    std::memcpy(&job.request, input.data(), sizeof(Request));
    const Request& r = job.request;
    // Longer than any path: not a request of this program's, so the server ends.
    if (r.directoryLength > kMaxRequestPath || r.pathLength > kMaxRequestPath) {
        ::_exit(0);
    }
    const size_t size = sizeof(Request) + r.directoryLength + r.pathLength;
    if (input.size() < size) {
        return false;
    }
    job.directory = input.substr(sizeof(Request), r.directoryLength);
    job.path = input.substr(sizeof(Request) + r.directoryLength, r.pathLength);
    input.erase(0, size);
    return true;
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

void forgetEnded(std::vector<Child>& children) {
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](const Child& child) { return child.pid <= 0; }),
                   children.end());
}

[[noreturn]] void serveImports() {
    // The server ends with the program that started it, also when that one is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    warmUp();
    // Requests may come ahead of need: up to kParallelImports children import at once while the
    // answers held for the program stay within kHeldAnswersBudget, and the answers go back in the
    // order the requests came, each as soon as it and those before it are judged. The server
    // never blocks on the program, so every child's clock is watched.
    std::deque<Job> jobs;
    std::vector<Child> children;
    std::string input;
    std::string output;
    for (;;) {
        Job next;
        while (takeRequest(input, next)) {
            jobs.push_back(std::move(next));
            next = Job();
        }
        const auto heldBytes = [&] {
            size_t held = output.size();
            for (const Job& job : jobs) {
                held += job.result.scene.size() + job.result.error.size();
            }
            for (const Child& child : children) {
                held += child.received.size();
            }
            return held;
        };
        // The file the program waits for always goes on: held answers are of later files, which
        // cannot be sent before it, so holding it back for them would stall both for good.
        const Job* const awaited = awaitedJob(jobs);
        const auto mayGoOn = [&](const Job& next) {
            return &next == awaited || heldBytes() < kHeldAnswersBudget;
        };
        while (children.size() < kParallelImports) {
            const auto next = std::find_if(jobs.begin(), jobs.end(), waitsForChild);
            if (next == jobs.end() || !mayGoOn(*next)) {
                break;
            }
            const size_t before = children.size();
            startChild(jobs, children);
            if (children.size() == before) {
                break; // it could not be started
            }
        }
        for (Child& child : children) {
            if (child.waiting && mayGoOn(*child.run[child.answered])) {
                const char go = 'G';
                child.waiting = false;
                child.deadline = deadlineAfter(child.run[child.answered]->request.wallSeconds);
                if (!writeAll(child.fd, &go, 1)) {
                    finishChild(child);
                }
            }
        }
        forgetEnded(children);
        while (!jobs.empty() && jobs.front().finished) {
            const IsolatedImport& result = jobs.front().result;
            const std::string& body = result.imported ? result.scene : result.error;
            const Response response{static_cast<std::uint8_t>(result.imported),
                                    result.childPeakKilobytes, body.size()};
            output.append(reinterpret_cast<const char*>(&response), sizeof response);
            output.append(body);
            jobs.pop_front();
        }

        std::vector<pollfd> waiting{{kServerFd, short(POLLIN | (output.empty() ? 0 : POLLOUT)), 0}};
        Clock::time_point soonest = Clock::time_point::max();
        for (const Child& child : children) {
            waiting.push_back({child.fd, POLLIN, 0});
            if (!child.waiting) {
                soonest = std::min(soonest, child.deadline);
            }
        }
        int timeout = -1;
        if (soonest != Clock::time_point::max()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now());
            timeout = static_cast<int>(std::max<std::int64_t>(left.count() + 1, 0));
        }
        if (::poll(waiting.data(), waiting.size(), timeout) < 0 && errno != EINTR) {
            ::_exit(0);
        }
        if ((waiting[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[4096];
            const ssize_t got = ::recv(kServerFd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                // The program closed its end: it is done or gone, and so are its imports.
                for (const Child& child : children) {
                    ::kill(child.pid, SIGKILL);
                }
                ::_exit(0);
            }
            input.append(buffer, static_cast<size_t>(std::max<ssize_t>(got, 0)));
        }
        if ((waiting[0].revents & POLLOUT) != 0) {
            const ssize_t sent =
                ::send(kServerFd, output.data(), output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno != EINTR && errno != EAGAIN) {
                ::_exit(0);
            }
            output.erase(0, static_cast<size_t>(std::max<ssize_t>(sent, 0)));
        }
        for (size_t i = 0; i < children.size(); ++i) {
            if (waiting[i + 1].revents != 0 && children[i].pid > 0) {
                readFromChild(children[i]);
            }
        }
        const Clock::time_point now = Clock::now();
        for (Child& child : children) {
            if (child.pid > 0 && !child.waiting && now >= child.deadline) {
                child.timedOut = true;
                finishChild(child);
            }
        }
        forgetEnded(children);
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

// Adds `settings` to the variable `name` of `env`, after what it already holds (colon-separated,
// as both glibc's tunables and the sanitizer's options are).
void extendVariable(std::vector<std::string>& env, const std::string& name,
                    const std::string& settings) {
    const std::string prefix = name + "=";
    std::string value = prefix;
    for (auto it = env.begin(); it != env.end(); ++it) {
        if (it->rfind(prefix, 0) == 0) {
            value = *it + ":";
            env.erase(it);
            break;
        }
    }
    env.push_back(value + settings);
}

std::vector<std::string> serverEnvironment(const ImportLimits& limits) {
    std::vector<std::string> env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        env.emplace_back(*entry);
    }
    // Every symbol is bound when the server starts, once, instead of on first use in each child.
    env.emplace_back("LD_BIND_NOW=1");
    // The OBJ reader fills a fresh 16 MiB buffer in a child's first files: on huge pages that is
    // a few page faults instead of four thousand, which took most of a small file's import.
    extendVariable(env, "GLIBC_TUNABLES", "glibc.malloc.hugetlb=1");
#if defined(OSKRA_ADDRESS_SANITIZER)
    // No single block of the import may pass the bound; the children end without freeing what
    // their last file left, so their leak check is off. A child that faults inside the importer
    // dies by its signal as in the plain build, so the file is refused naming it: the sanitizer's
    // own handler would report the fault and end the child with status 1 instead.
    extendVariable(
        env, "ASAN_OPTIONS",
        "detect_leaks=0:max_allocation_size_mb=" + std::to_string(limits.memoryBytes >> 20) +
            ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0");
#else
    (void)limits;
#endif
    return env;
}

// A request as the program keeps it until its answer is read.
struct Pending {
    std::string directory;
    std::string path;
    unsigned int flags = 0;
    ImportLimits limits;

    bool operator==(const Pending& other) const {
        return directory == other.directory && path == other.path && flags == other.flags &&
               limits.memoryBytes == other.limits.memoryBytes &&
               limits.cpuSeconds == other.limits.cpuSeconds &&
               limits.wallSeconds == other.limits.wallSeconds;
    }
};

Request requestFor(const Pending& pending) {
    return Request{pending.flags,
                   pending.limits.cpuSeconds,
                   pending.limits.memoryBytes,
                   pending.limits.wallSeconds,
                   static_cast<std::uint32_t>(pending.directory.size()),
                   static_cast<std::uint32_t>(pending.path.size())};
}

class ImportServer {
public:
    ~ImportServer() { stop(); }

    // A forked copy of the program (a test's death test) must not share its parent's server.
    void leaveParentsServer() {
        if (pid_ > 0 && owner_ != ::getpid()) {
            pid_ = -1;
            fd_ = -1;
        }
    }

    // Hands one request to the server, starting it when needed; false when it cannot be reached
    // (it is then ended, and the next request starts a new one).
    bool send(const Pending& pending) {
        if (pid_ <= 0 && !start(pending.limits)) {
            return false;
        }
        const Request request = requestFor(pending);
        if (writeAll(fd_, &request, sizeof request) &&
            writeAll(fd_, pending.directory.data(), pending.directory.size()) &&
            writeAll(fd_, pending.path.data(), pending.path.size())) {
            return true;
        }
        stop();
        return false;
    }

    // The answer to the oldest request not yet answered.
    bool receive(const ImportLimits& limits, Clock::time_point deadline, IsolatedImport& result) {
        Response response{};
        if (pid_ > 0 && readAll(fd_, &response, sizeof response, deadline) &&
            response.length <= limits.memoryBytes) {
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

    pid_t pid_ = -1;
    int fd_ = -1;
    pid_t owner_ = -1;
};

// Requests in flight. The server holds the answers the program has not read yet within its
// budget, so a whole level can be named at once and import while the program does other work.
constexpr size_t kImportsAhead = 256;

std::mutex serverLock;

ImportServer& server() {
    // Never destroyed: ends with the process, and with it the server (its input closes).
    static ImportServer* const instance = new ImportServer();
    return *instance;
}

// The requests the server holds, oldest first, and the files named ahead but not yet sent.
struct Pipeline {
    std::deque<Pending> sent;
    std::deque<Pending> planned;
    pid_t owner = -1;
};

Pipeline& pipeline() {
    static Pipeline* const instance = new Pipeline();
    return *instance;
}

// The program's own server, with nothing pending from a parent it was forked from.
ImportServer& ownServer() {
    Pipeline& p = pipeline();
    if (p.owner != ::getpid()) {
        p = Pipeline();
        p.owner = ::getpid();
    }
    server().leaveParentsServer();
    return server();
}

void dropPipeline() {
    server().stop();
    pipeline().sent.clear();
    pipeline().planned.clear();
}

// Sends the planned files while fewer than kImportsAhead are in flight; a planned file that is not
// a regular file is left out, as importInChild never asks for it.
bool topUp() {
    Pipeline& p = pipeline();
    while (p.sent.size() < kImportsAhead && !p.planned.empty()) {
        Pending next = std::move(p.planned.front());
        p.planned.pop_front();
        if (checkDataFile(next.path, next.limits.memoryBytes).state != DataFileState::Readable) {
            continue;
        }
        if (!server().send(next)) {
            return false;
        }
        p.sent.push_back(std::move(next));
    }
    return true;
}

// Reads the answer to `wanted`, sending it first unless it is already on its way; answers to
// files named ahead but passed over are read and dropped.
bool exchange(const Pending& wanted, IsolatedImport& result) {
    Pipeline& p = pipeline();
    const bool sent = std::find(p.sent.begin(), p.sent.end(), wanted) != p.sent.end();
    const auto planned = std::find(p.planned.begin(), p.planned.end(), wanted);
    if (!sent && planned == p.planned.end()) {
        // Not named ahead: the plan no longer matches what the program reads. Reading out what
        // is in flight could mean waiting for a whole level, so the server goes with it (and its
        // children with it) and a fresh one imports this file.
        if (!p.sent.empty()) {
            dropPipeline();
        }
        p.planned.clear();
        if (!server().send(wanted)) {
            return false;
        }
        p.sent.push_back(wanted);
    } else if (!sent) {
        p.planned.erase(p.planned.begin(), planned);
    }
    for (;;) {
        if (!topUp() || p.sent.empty()) {
            return false;
        }
        const Pending front = std::move(p.sent.front());
        p.sent.pop_front();
        // The server starts children in the order of the requests, so the oldest one's child is
        // running, or starts as soon as a child before it ends: it waits for at most those.
        const double wait = (front.limits.wallSeconds + 10.0) * double(kParallelImports + 1);
        IsolatedImport answer;
        if (!server().receive(front.limits, deadlineAfter(wait), answer)) {
            return false;
        }
        if (front == wanted) {
            result = std::move(answer);
            // The next files import while the caller builds this one.
            if (!topUp()) {
                dropPipeline();
            }
            return true;
        }
    }
}
} // namespace

void importAhead(const std::vector<PlannedImport>& files, const ImportLimits& limits) {
    std::vector<char> cwd(4096);
    const std::string directory = ::getcwd(cwd.data(), cwd.size()) != nullptr ? cwd.data() : ".";
    const std::lock_guard<std::mutex> exclusive(serverLock);
    ownServer();
    for (const PlannedImport& file : files) {
        pipeline().planned.push_back({directory, file.path, file.flags, limits});
    }
    if (!topUp()) {
        dropPipeline();
    }
}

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
    const Pending wanted{directory, path, flags, limits};
    const std::lock_guard<std::mutex> exclusive(serverLock);
    ownServer();
    // A server that is gone (ended from outside, or with the thread that started it) is started
    // again once, without what was named ahead; a file never ends the server, only its own child.
    if (!exchange(wanted, result)) {
        dropPipeline();
        result = IsolatedImport();
        if (!exchange(wanted, result)) {
            dropPipeline();
            result = IsolatedImport();
            result.error = "the importer could not be reached";
        }
    }
    return result;
}
