#include "model/import/ImportSeal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Landlock's file-system rights by the first ABI that knows them; Debian 12's headers stop at 2.
constexpr std::uint64_t kFsRightsOfAbi[] = {
    0, (1ull << 13) - 1, (1ull << 14) - 1, (1ull << 15) - 1, (1ull << 15) - 1, (1ull << 16) - 1};
constexpr std::uint64_t kReadRights = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
// TCP bind and connect (ABI 4), abstract sockets and signals to other domains (ABI 6).
constexpr std::uint64_t kNetRights = 3;
constexpr std::uint64_t kScopes = 3;

struct RulesetAttributes {
    std::uint64_t handledFs;
    std::uint64_t handledNet;
    std::uint64_t scoped;
};

long landlockAbi() {
    return ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
}

bool confineReads(const std::vector<std::string>& folders) {
    const long abi = landlockAbi();
    if (abi < 1) {
        return false;
    }
    RulesetAttributes attributes{kFsRightsOfAbi[std::min<long>(abi, 5)], abi >= 4 ? kNetRights : 0,
                                 abi >= 6 ? kScopes : 0};
    const std::size_t size = abi >= 6 ? 24 : abi >= 4 ? 16 : 8;
    const int ruleset =
        static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, size, 0));
    if (ruleset < 0) {
        return false;
    }
    for (const std::string& folder : folders) {
        landlock_path_beneath_attr rule{};
        rule.allowed_access = kReadRights;
        rule.parent_fd = ::open(folder.c_str(), O_PATH | O_CLOEXEC);
        if (rule.parent_fd >= 0) {
            ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
            ::close(rule.parent_fd);
        }
    }
    const bool confined = ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    ::close(ruleset);
    return confined;
}

// What a parse needs and nothing more. Files open for reading only; a signal only to itself (an
// importer's assertion aborts); limits only its own, and a hard limit cannot be raised.
bool filterSystemCalls() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (filter == nullptr) {
        return false;
    }
    const int allowed[] = {
        SCMP_SYS(read),         SCMP_SYS(pread64),       SCMP_SYS(readv),
        SCMP_SYS(write),        SCMP_SYS(writev),        SCMP_SYS(lseek),
        SCMP_SYS(close),        SCMP_SYS(fstat),         SCMP_SYS(newfstatat),
        SCMP_SYS(stat),         SCMP_SYS(lstat),         SCMP_SYS(statx),
        SCMP_SYS(access),       SCMP_SYS(faccessat),     SCMP_SYS(faccessat2),
        SCMP_SYS(getcwd),       SCMP_SYS(mmap),          SCMP_SYS(munmap),
        SCMP_SYS(mremap),       SCMP_SYS(brk),           SCMP_SYS(mprotect),
        SCMP_SYS(madvise),      SCMP_SYS(futex),         SCMP_SYS(exit),
        SCMP_SYS(exit_group),   SCMP_SYS(rt_sigreturn),  SCMP_SYS(rt_sigprocmask),
        SCMP_SYS(rt_sigaction), SCMP_SYS(sigaltstack),   SCMP_SYS(getpid),
        SCMP_SYS(getppid),      SCMP_SYS(gettid),        SCMP_SYS(getrusage),
        SCMP_SYS(getrlimit),    SCMP_SYS(setrlimit),     SCMP_SYS(setitimer),
        SCMP_SYS(getitimer),    SCMP_SYS(clock_gettime), SCMP_SYS(sched_yield),
        SCMP_SYS(getrandom),
    };
    bool built = true;
    for (const int call : allowed) {
        built = built && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    }
#if defined(OSKRA_ADDRESS_SANITIZER)
    // The sanitizers probe whether memory is readable by writing it into a pipe of their own, and
    // ask whether standard error is a terminal (to colour a report) before they print one.
    for (const int call : {SCMP_SYS(pipe), SCMP_SYS(pipe2)}) {
        built = built && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    }
    built = built && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1,
                                      SCMP_A1(SCMP_CMP_EQ, TCGETS, 0)) == 0;
#endif
    const scmp_datum_t writing = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
    built = built &&
            seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                             SCMP_A2(SCMP_CMP_MASKED_EQ, writing, O_RDONLY)) == 0 &&
            seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(open), 1,
                             SCMP_A1(SCMP_CMP_MASKED_EQ, writing, O_RDONLY)) == 0;
    const auto self = static_cast<scmp_datum_t>(::getpid());
    const scmp_arg_cmp isSelf{0, SCMP_CMP_EQ, self, 0};
    const scmp_arg_cmp isZero{0, SCMP_CMP_EQ, 0, 0};
    for (const int call : {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(tkill)}) {
        built = built && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, isSelf) == 0;
    }
    // prlimit64 names a process: only this one's own limits.
    built = built &&
            seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, isZero) == 0 &&
            seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, isSelf) == 0;
    const bool loaded = built && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

#if !defined(OSKRA_ADDRESS_SANITIZER)
std::uint64_t addressSpaceInUse(int statm) {
    char text[128] = {};
    const ssize_t got = ::pread(statm, text, sizeof text - 1, 0);
    return got > 0 ? std::strtoull(text, nullptr, 10) * std::uint64_t(::sysconf(_SC_PAGESIZE)) : 0;
}
#endif

std::uint64_t cpuSecondsUsed() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return std::uint64_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1; // rounded up
}

void setLimit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    ::setrlimit(resource, &limit);
}
} // namespace

SealSupport sealSupport() {
    static const SealSupport support = [] {
        SealSupport s;
        // The filter mode, and the action that kills the whole process, which the filter uses.
        const std::uint32_t kill = SECCOMP_RET_KILL_PROCESS;
        s.seccomp = ::prctl(PR_GET_SECCOMP) >= 0 &&
                    ::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &kill) == 0;
        s.landlock = landlockAbi() >= 1;
        return s;
    }();
    return support;
}

int limitHelper(std::uint64_t memoryBytes, std::uint64_t cpuSeconds) {
    const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    setLimit(RLIMIT_CORE, 0, 0);
    setLimit(RLIMIT_FSIZE, 0, 0);
    const rlim_t cpu = cpuSecondsUsed() + cpuSeconds;
    setLimit(RLIMIT_CPU, cpu, cpu);
#if !defined(OSKRA_ADDRESS_SANITIZER)
    const rlim_t memory = addressSpaceInUse(statm) + memoryBytes;
    setLimit(RLIMIT_AS, memory, memory);
#else
    // The sanitizer's shadow memory takes terabytes of address space: there the helper is bounded
    // through the sanitizer's own allocator options instead (see the helper's environment).
    (void)memoryBytes;
#endif
    return statm;
}

void limitFile(int statm, std::uint64_t memoryBytes, unsigned int cpuSeconds) {
    rlimit cpu{};
    ::getrlimit(RLIMIT_CPU, &cpu);
    setLimit(RLIMIT_CPU, std::min<rlim_t>(cpuSecondsUsed() + cpuSeconds, cpu.rlim_max),
             cpu.rlim_max);
#if !defined(OSKRA_ADDRESS_SANITIZER)
    rlimit memory{};
    ::getrlimit(RLIMIT_AS, &memory);
    setLimit(RLIMIT_AS, std::min<rlim_t>(addressSpaceInUse(statm) + memoryBytes, memory.rlim_max),
             memory.rlim_max);
#else
    (void)statm;
    (void)memoryBytes;
#endif
}

void sealHelper(const std::vector<std::string>& folders) {
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    const SealSupport support = sealSupport();
    if (support.landlock) {
        confineReads(folders);
    }
    if (support.seccomp) {
        filterSystemCalls();
    }
}
