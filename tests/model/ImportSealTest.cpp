// The import helper's seal and limits, tried from inside. A helper of this test program does,
// once sealed and limited and before it imports a file in a folder named "seal-trial", what the
// file's name asks: what a helper taken over by a hostile model file would try. Each act fails or
// ends the helper, and the game refuses the file with its usual line.
#include "model/import/ImportSeal.h"
#include "model/SceneFiles.h"
#include "model/import/IsolatedImport.h"
#include "model/import/SceneImport.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <assimp/Importer.hpp>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <linux/futex.h>
#include <netinet/in.h>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace {
// How a helper ends when the kernel refused what it tried.
constexpr int kActRefused = 87;

std::string nameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

bool readsAnotherChannel() {
    for (int fd = 4; fd < 1024; ++fd) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
            return true;
        }
    }
    const std::string parentFds = "/proc/" + std::to_string(::getppid()) + "/fd/";
    for (int fd = 0; fd < 256; ++fd) {
        if (::open((parentFds + std::to_string(fd)).c_str(), O_RDONLY | O_NONBLOCK) >= 0) {
            return true;
        }
    }
    return false;
}

bool raisesALimit() {
    for (const int resource : {RLIMIT_AS, RLIMIT_CPU}) {
        rlimit limit{};
        ::getrlimit(resource, &limit);
        if (limit.rlim_max != RLIM_INFINITY) {
            const rlimit more{limit.rlim_max + 1, limit.rlim_max + 1};
            if (::setrlimit(resource, &more) == 0) {
                return true;
            }
        }
    }
    return false;
}

bool connects() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return s >= 0 && (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 ||
                      errno == ECONNREFUSED);
}

// What a helper stuck in a parser loop does: no system call, the processor all its own.
[[noreturn]] void spin() {
    volatile unsigned long turns = 0;
    for (;;) {
        turns = turns + 1;
    }
}

// A helper that stopped its own clock and sleeps.
[[noreturn]] void stall() {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::sigprocmask(SIG_BLOCK, &alarm, nullptr);
    int never = 0;
    for (;;) {
        ::syscall(SYS_futex, &never, FUTEX_WAIT, 0, nullptr, nullptr, 0);
    }
}
} // namespace

// The test-only entry the helper calls; true acts mean the seal was broken.
extern "C" void oskraImportSealTrial(const char* modelPath) {
    const std::string path = modelPath;
    if (path.find("/seal-trial/") == std::string::npos) {
        return;
    }
    const std::string act = nameOf(path);
    const std::string folder = path.substr(0, path.rfind('/'));
    bool broken = false;
    if (act == "read-outside.obj") {
        broken =
            ::open("Shader/basic.shader", O_RDONLY) >= 0 || ::open("/etc/passwd", O_RDONLY) >= 0;
    } else if (act == "write.obj") {
        broken = ::open((folder + "/written").c_str(), O_WRONLY | O_CREAT, 0600) >= 0;
    } else if (act == "connect.obj") {
        broken = connects();
    } else if (act == "exec.obj") {
        char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
        ::execve("/bin/true", argv, environ);
    } else if (act == "raise-limit.obj") {
        broken = raisesALimit();
    } else if (act == "signal-parent.obj") {
        broken = ::kill(::getppid(), SIGWINCH) == 0;
    } else if (act == "read-sibling.obj") {
        broken = readsAnotherChannel();
    } else if (act == "spin.obj") {
        spin();
    } else if (act == "stall.obj") {
        stall();
    }
    if (!broken) {
        ::_exit(kActRefused);
    }
}

namespace {
const std::string kKilled =
    "ERROR::ASSIMP:: the importer crashed on this file (signal 31, Bad system call)";
const std::string kRefused = "ERROR::ASSIMP:: the importer stopped on this file (exit status " +
                             std::to_string(kActRefused) + ")";

// The line the game prints for the act on this machine, or none when its kernel cannot stop it.
using Expected = std::function<std::optional<std::string>(const SealSupport&)>;

std::optional<std::string> killedOr(const SealSupport& s, bool refusedWithout) {
    if (s.seccomp) {
        return kKilled;
    }
    return refusedWithout ? std::optional<std::string>(kRefused) : std::nullopt;
}

std::string importLine(const std::string& path) {
    CaptureStdout console;
    Assimp::Importer importer;
    importScene(importer, path, 0x80002B);
    return console.text();
}
} // namespace

TEST(ImportSeal, EveryForbiddenActFailsOrEndsTheHelperAndTheFileIsRefused) {
    const SealSupport support = sealSupport();
    std::cerr << "[ seal     ] seccomp " << (support.seccomp ? "in force" : "missing")
              << ", Landlock " << (support.landlock ? "in force" : "missing") << "\n";
    struct Act {
        const char* name;
        Expected expected;
    };
    const Act acts[] = {
        {"read-outside",
         [](const SealSupport& s) {
             return s.landlock ? std::optional<std::string>(kRefused) : std::nullopt;
         }},
        {"write", [](const SealSupport& s) { return killedOr(s, s.landlock); }},
        {"connect", [](const SealSupport& s) { return killedOr(s, false); }},
        {"exec", [](const SealSupport& s) { return killedOr(s, s.landlock); }},
        {"raise-limit", [](const SealSupport&) { return std::optional<std::string>(kRefused); }},
        {"signal-parent", [](const SealSupport& s) { return killedOr(s, false); }},
        {"read-sibling",
         [](const SealSupport& s) {
             return s.landlock ? std::optional<std::string>(kRefused) : std::nullopt;
         }},
    };
    ScratchDir dir;
    const std::string board = readWholeFile("Models/GUI/gameOver.obj");
    // Both helpers at work, so each act has a sibling whose channel it might reach for.
    std::vector<PlannedImport> plan;
    for (const Act& act : acts) {
        plan.push_back(
            {dir.write(std::string("seal-trial/") + act.name + ".obj", board), 0x80002B});
    }
    importAhead(plan);
    for (size_t i = 0; i < plan.size(); ++i) {
        SCOPED_TRACE(acts[i].name);
        const std::string line = importLine(plan[i].path);
        const std::optional<std::string> expected = acts[i].expected(support);
        if (!expected) {
            std::cerr << "[ seal     ] " << acts[i].name << ": not stopped by this kernel\n";
            continue;
        }
        EXPECT_EQ(*expected + "\n", line);
    }
    EXPECT_FALSE(std::ifstream(dir.path() + "/seal-trial/written").good());
    // The same board outside the trial folder still comes back.
    EXPECT_EQ("", importLine(dir.write("board.obj", board)));
}

// Each limit of a file stops what only it can stop, so removing one fails its row.
TEST(ImportSeal, EachLimitOfAFileStopsItsOwnKindOfRunaway) {
    ScratchDir dir;
    const std::string board = readWholeFile("Models/GUI/gameOver.obj");
    ImportLimits tight;
    tight.memoryBytes = std::uint64_t(48) << 20;
    ImportLimits oneCpuSecond;
    oneCpuSecond.cpuSeconds = 1;
    oneCpuSecond.wallSeconds = 60.0;
    ImportLimits halfASecond;
    halfASecond.wallSeconds = 0.5;
    struct Row {
        const char* what;
        std::string path;
        ImportLimits limits;
        std::string refusal;
    };
    const Row rows[] = {
        {"address space", dir.write("grid.obj", quadGridObj(250)), tight, kImportTooLarge},
        {"processor time", dir.write("seal-trial/spin.obj", board), oneCpuSecond,
         "the import took more than 1 s of processor time"},
        // The helper stopped its own clock: the game's clock ends it.
        {"wall clock", dir.write("seal-trial/stall.obj", board), halfASecond,
         "the import took longer than 0.5 s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
#if defined(__SANITIZE_ADDRESS__)
        if (std::string(row.what) == "address space") {
            continue; // the sanitizer's allocator bounds single blocks, not the address space
        }
#endif
        const IsolatedImport refused = importInChild(row.path, 0x80002B, row.limits);
        EXPECT_FALSE(refused.imported);
        EXPECT_EQ(row.refusal, refused.error);
    }
    // With the game's own limits the grid comes back.
    EXPECT_TRUE(importInChild(rows[0].path, 0x80002B).imported);
}
