#include "model/import/IsolatedImport.h"

#include "model/DataFile.h"
#include "model/import/ImportHelper.h"
#include "model/import/ImportWire.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// Helpers importing at once: one per core of a usual two-core machine, while the game builds what
// came back before.
constexpr size_t kHelpers = 2;
// A helper's start (a fresh process of the game's binary) on top of a file's own wall time: past
// both, the game stops waiting, also for a helper that stopped its own clock.
constexpr double kStartSeconds = 10.0;

// A file as the game asked for it, until its answer is read.
struct Pending {
    std::string directory; // the working directory its path is relative to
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

struct Helper {
    pid_t pid = -1;
    int fd = -1;               // the game's end of the answer pipe
    std::deque<Pending> files; // in order; the front one's answer comes next
    bool fresh = true;         // the front file is the first this process imports
};

struct Plan {
    std::vector<Helper> helpers;
    pid_t owner = -1; // a forked copy of the program (a test's death test) owns no helper
};

std::mutex planLock;

Plan& plan() {
    static Plan* const instance = new Plan(); // never destroyed: helpers die with the game
    return *instance;
}

std::string currentDirectory() {
    std::vector<char> cwd(4096);
    return ::getcwd(cwd.data(), cwd.size()) != nullptr ? cwd.data() : ".";
}

// Starts a helper for the helper's files, from the front.
bool start(Helper& helper) {
    std::vector<HelperFile> files;
    for (const Pending& file : helper.files) {
        files.push_back({file.path, file.flags});
    }
    if (files.empty() || !startHelper(files, helper.files.front().limits, helper.pid, helper.fd)) {
        return false;
    }
    helper.fresh = true;
    return true;
}

// Ends the helper, gone already or not, and returns how it ended.
int stop(Helper& helper, rusage& usage) {
    if (helper.fd >= 0) {
        ::close(helper.fd);
    }
    int status = 0;
    if (helper.pid > 0) {
        ::kill(helper.pid, SIGKILL);
        while (::wait4(helper.pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
    }
    helper.pid = -1;
    helper.fd = -1;
    return status;
}

void endPlan(Plan& p) {
    for (Helper& helper : p.helpers) {
        rusage usage{};
        stop(helper, usage);
    }
    p.helpers.clear();
}

Plan& ownPlan() {
    Plan& p = plan();
    if (p.owner != ::getpid()) {
        p = Plan(); // the helpers are the parent's
        p.owner = ::getpid();
    }
    return p;
}

std::string signalText(int signal) {
    const char* name = ::sigdescr_np(signal);
    return "signal " + std::to_string(signal) + (name != nullptr ? std::string(", ") + name : "");
}

std::string tookTooLong(const ImportLimits& limits) {
    std::ostringstream text;
    text << "the import took longer than " << limits.wallSeconds << " s";
    return text.str();
}

// Why a file was refused whose helper ended on it.
std::string verdict(AnswerRead read, int status, const ImportLimits& limits) {
    const bool signaled = WIFSIGNALED(status);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (read == AnswerRead::TimedOut || (signaled && WTERMSIG(status) == SIGALRM)) {
        return tookTooLong(limits);
    }
    if (read == AnswerRead::TooLarge || code == kExitTooLarge) {
        return kImportTooLarge;
    }
    if (read == AnswerRead::Malformed) {
        return "the importer answered with something other than a scene";
    }
    if (signaled && WTERMSIG(status) == SIGXCPU) {
        return "the import took more than " + std::to_string(limits.cpuSeconds) +
               " s of processor time";
    }
    if (signaled) {
        return "the importer crashed on this file (" + signalText(WTERMSIG(status)) + ")";
    }
    return "the importer stopped on this file (exit status " + std::to_string(code) + ")";
}

// A helper that died on its own (no limit of the file's ran out) after importing other files may
// have been harmed by those.
bool diedOnItsOwn(AnswerRead read, int status) {
    const bool ranOut =
        WIFSIGNALED(status) && (WTERMSIG(status) == SIGALRM || WTERMSIG(status) == SIGXCPU);
    const bool tooLarge = WIFEXITED(status) && WEXITSTATUS(status) == kExitTooLarge;
    return read == AnswerRead::Ended && !ranOut && !tooLarge;
}

// Takes the helper's answer for its front file, or judges that file when the helper ended on it
// and starts a new helper for the rest. False when the file goes first to a fresh helper instead,
// whose verdict stands.
bool takeAnswer(Helper& helper, IsolatedImport& result) {
    const Pending file = helper.files.front();
    if (helper.pid <= 0 && !start(helper)) {
        helper.files.pop_front();
        result.error = "the importer could not be started";
        return true;
    }
    Answer answer;
    const AnswerRead read = readAnswer(
        helper.fd,
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(file.limits.wallSeconds + kStartSeconds)),
        answer);
    rusage usage{};
    if (read == AnswerRead::Whole) {
        helper.files.pop_front();
        helper.fresh = false;
        result.imported = answer.kind == AnswerKind::Scene;
        result.childPeakKilobytes = static_cast<long>(answer.peakKilobytes);
        (result.imported ? result.scene : result.error) = std::move(answer.body);
        if (helper.files.empty()) {
            stop(helper, usage); // its work is done
        }
        return true;
    }
    const bool fresh = helper.fresh;
    const int status = stop(helper, usage);
    if (!fresh && diedOnItsOwn(read, status)) {
        start(helper);
        return false;
    }
    helper.files.pop_front();
    result.childPeakKilobytes = usage.ru_maxrss;
    result.error = verdict(read, status, file.limits);
    if (!helper.files.empty()) {
        start(helper);
    }
    return true;
}
} // namespace

void importAhead(const std::vector<PlannedImport>& files, const ImportLimits& limits) {
    const std::string directory = currentDirectory();
    const std::lock_guard<std::mutex> exclusive(planLock);
    Plan& p = ownPlan();
    endPlan(p);
    std::vector<Pending> readable;
    for (const PlannedImport& file : files) {
        // Left out as importInChild never asks a helper for it.
        if (checkDataFile(file.path, limits.memoryBytes).state == DataFileState::Readable) {
            readable.push_back({directory, file.path, file.flags, limits});
        }
    }
    p.helpers.resize(std::min(kHelpers, readable.size()));
    for (size_t i = 0; i < readable.size(); ++i) {
        p.helpers[i % p.helpers.size()].files.push_back(readable[i]);
    }
    for (Helper& helper : p.helpers) {
        start(helper);
    }
}

void endImports() {
    const std::lock_guard<std::mutex> exclusive(planLock);
    endPlan(ownPlan());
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
    const Pending wanted{currentDirectory(), path, flags, limits};
    const std::lock_guard<std::mutex> exclusive(planLock);
    Plan& p = ownPlan();
    auto holder = std::find_if(p.helpers.begin(), p.helpers.end(), [&](const Helper& helper) {
        return std::find(helper.files.begin(), helper.files.end(), wanted) != helper.files.end();
    });
    if (holder == p.helpers.end()) {
        endPlan(p);
        p.helpers.resize(1);
        p.helpers.front().files.push_back(wanted);
        holder = p.helpers.begin();
    }
    // Answers to files before it in its helper's share were passed over: they are dropped.
    for (;;) {
        const bool isWanted = holder->files.front() == wanted;
        result = IsolatedImport();
        if (takeAnswer(*holder, result) && isWanted) {
            return result;
        }
    }
}
