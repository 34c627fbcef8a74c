#include "model/import/IsolatedImport.h"

#include "model/DataFile.h"
#include "model/import/ImportHelper.h"
#include "model/import/ImportWire.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Helpers importing at once: one per core of a usual two-core machine, while the game builds what
// came back before.
constexpr size_t kHelpers = 2;
// A helper's start (a fresh process of the game's binary) on top of a file's own wall time: past
// both, the game stops waiting, also for a helper that stopped its own clock.
constexpr double kStartSeconds = 10.0;

struct Helper {
    pid_t pid = -1;
    int fd = -1;                      // the game's end of the answer pipe
    std::vector<PlannedImport> files; // in order; the front one's answer comes next
    bool fresh = true;                // the front file is the first this process imports
};

// The files named ahead, shared out among the helpers.
struct Plan {
    std::string directory; // the working directory the paths are relative to
    ImportLimits limits;
    std::vector<Helper> helpers;
    pid_t owner = -1; // a forked copy of the program (a test's death test) owns no helper
};

std::mutex planLock;

Plan& ownPlan() {
    static Plan* const plan = new Plan(); // never destroyed: helpers die with the game
    if (plan->owner != ::getpid()) {
        *plan = Plan(); // the helpers are the parent's
        plan->owner = ::getpid();
    }
    return *plan;
}

std::string currentDirectory() {
    std::error_code unknown;
    return std::filesystem::current_path(unknown);
}

bool start(Helper& helper, const ImportLimits& limits) {
    helper.fresh = true;
    return startHelper(helper.files, limits, helper.pid, helper.fd);
}

// Ends the helper, gone already or not, and returns how it ended.
int stop(Helper& helper, rusage* usage = nullptr) {
    int status = 0;
    if (helper.pid > 0) {
        ::close(helper.fd);
        ::kill(helper.pid, SIGKILL);
        while (::wait4(helper.pid, &status, 0, usage) < 0 && errno == EINTR) {
        }
    }
    helper.pid = -1;
    helper.fd = -1;
    return status;
}

// Stops the helpers of the plan before, then starts up to kHelpers, each with every other file.
void startPlan(Plan& plan, const std::string& directory, const ImportLimits& limits,
               const std::vector<PlannedImport>& files) {
    for (Helper& helper : plan.helpers) {
        stop(helper);
    }
    plan.directory = directory;
    plan.limits = limits;
    plan.helpers.assign(std::min(kHelpers, files.size()), Helper());
    for (size_t i = 0; i < files.size(); ++i) {
        plan.helpers[i % plan.helpers.size()].files.push_back(files[i]);
    }
    for (Helper& helper : plan.helpers) {
        start(helper, limits);
    }
}

struct Verdict {
    std::string why;
    // No limit of the file's ran out: the files before it may have harmed the helper.
    bool crashed = false;
};

// Why a file was refused whose helper ended on it.
Verdict verdict(AnswerRead read, int status, const ImportLimits& limits) {
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (read == AnswerRead::TimedOut || signal == SIGALRM) {
        std::ostringstream text;
        text << "the import took longer than " << limits.wallSeconds << " s";
        return {text.str()};
    }
    if (read == AnswerRead::TooLarge || code == kExitTooLarge) {
        return {kImportTooLarge};
    }
    if (read == AnswerRead::Malformed) {
        return {"the importer answered with something other than a scene"};
    }
    if (signal == SIGXCPU) {
        return {"the import took more than " + std::to_string(limits.cpuSeconds) +
                " s of processor time"};
    }
    if (signal != 0) {
        const char* name = ::sigdescr_np(signal);
        return {"the importer crashed on this file (signal " + std::to_string(signal) +
                    (name != nullptr ? std::string(", ") + name : "") + ")",
                true};
    }
    return {"the importer stopped on this file (exit status " + std::to_string(code) + ")", true};
}

// Takes the helper's answer for its front file, or judges that file when the helper ended on it
// and starts a new helper for the rest. False when the file goes first to a fresh helper instead,
// whose verdict stands.
bool takeAnswer(Helper& helper, const ImportLimits& limits, IsolatedImport& result) {
    if (helper.pid <= 0 && !start(helper, limits)) {
        result.error = "the importer could not be started";
    } else {
        const AnswerRead read = readAnswer(helper.fd, limits.wallSeconds + kStartSeconds, result);
        if (read != AnswerRead::Whole) {
            rusage usage{};
            const Verdict judged = verdict(read, stop(helper, &usage), limits);
            if (judged.crashed && !helper.fresh) {
                start(helper, limits);
                return false;
            }
            result = IsolatedImport{false, "", judged.why, usage.ru_maxrss};
        }
    }
    helper.files.erase(helper.files.begin());
    helper.fresh = false;
    if (helper.files.empty()) {
        stop(helper); // its work is done
    } else if (helper.pid <= 0) {
        start(helper, limits); // a new helper for the rest
    }
    return true;
}
} // namespace

void importAhead(const std::vector<PlannedImport>& files, const ImportLimits& limits) {
    std::vector<PlannedImport> readable;
    for (const PlannedImport& file : files) {
        // Left out as importInChild never asks a helper for it.
        if (checkDataFile(file.path, limits.memoryBytes).state == DataFileState::Readable) {
            readable.push_back(file);
        }
    }
    const std::lock_guard<std::mutex> exclusive(planLock);
    startPlan(ownPlan(), currentDirectory(), limits, readable);
}

void endImports() {
    const std::lock_guard<std::mutex> exclusive(planLock);
    startPlan(ownPlan(), "", ImportLimits(), {}); // a plan of no files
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
    const PlannedImport wanted{path, flags};
    const std::string directory = currentDirectory();
    const std::lock_guard<std::mutex> exclusive(planLock);
    Plan& plan = ownPlan();
    auto holder = std::find_if(plan.helpers.begin(), plan.helpers.end(), [&](const Helper& h) {
        return std::find(h.files.begin(), h.files.end(), wanted) != h.files.end();
    });
    const bool planned =
        holder != plan.helpers.end() && plan.directory == directory && plan.limits == limits;
    if (!planned) {
        startPlan(plan, directory, limits, {wanted});
        holder = plan.helpers.begin();
    }
    // Answers to files before it in its helper's share were passed over: they are dropped.
    for (;;) {
        const bool isWanted = holder->files.front() == wanted;
        result = IsolatedImport();
        if (takeAnswer(*holder, plan.limits, result) && isWanted) {
            return result;
        }
    }
}
