#include "model/import/IsolatedImport.h"

#include "model/DataFile.h"
#include "model/import/ImportHelper.h"
#include "model/import/ImportWire.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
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

// What a file was on disk when its import began. A rewrite changes the change time even when it
// keeps the size and sets the modification time back; a replacement changes the inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// A file by where it is and how it is imported: the same relative path names another file from
// another working directory.
using SceneKey = std::pair<std::string, unsigned int>;

SceneKey keyOf(const std::string& directory, const PlannedImport& file) {
    return {file.path.rfind('/', 0) == 0 ? file.path : directory + "/" + file.path, file.flags};
}

struct KeptScene {
    FileIdentity identity;
    ImportLimits limits;
    IsolatedImport scene;
};

// The scenes kept by keepImportedScenes, under planLock.
struct KeptScenes {
    bool on = false;
    std::map<SceneKey, KeptScene> scenes;
    // What each file of the current plan was when the plan began: its helper may read it then.
    std::map<SceneKey, FileIdentity> planned;

    const IsolatedImport* find(const SceneKey& key, const std::string& path,
                               const ImportLimits& limits) const {
        const auto kept = scenes.find(key);
        if (!on || kept == scenes.end() || !(kept->second.limits == limits)) {
            return nullptr;
        }
        const std::optional<FileIdentity> now = identityOf(path);
        return now && *now == kept->second.identity ? &kept->second.scene : nullptr;
    }

    // Keeps a scene only when the file is still what it was before its import began.
    void keep(const SceneKey& key, const std::string& path,
              const std::optional<FileIdentity>& before, const ImportLimits& limits,
              const IsolatedImport& scene) {
        const std::optional<FileIdentity> after = identityOf(path);
        if (on && scene.imported && before && after && *before == *after) {
            scenes[key] = KeptScene{*before, limits, scene};
        }
    }
};

KeptScenes& keptScenes() {
    static KeptScenes* const kept = new KeptScenes();
    return *kept;
}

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
    const std::string directory = currentDirectory();
    const std::lock_guard<std::mutex> exclusive(planLock);
    KeptScenes& kept = keptScenes();
    kept.planned.clear();
    std::vector<PlannedImport> toImport;
    for (const PlannedImport& file : files) {
        // Left out as importInChild never asks a helper for it.
        if (checkDataFile(file.path, limits.memoryBytes).state != DataFileState::Readable) {
            continue;
        }
        const SceneKey key = keyOf(directory, file);
        if (kept.find(key, file.path, limits) != nullptr) {
            continue;
        }
        if (kept.on) {
            if (const std::optional<FileIdentity> identity = identityOf(file.path)) {
                kept.planned[key] = *identity;
            }
        }
        toImport.push_back(file);
    }
    startPlan(ownPlan(), directory, limits, toImport);
}

void endImports() {
    const std::lock_guard<std::mutex> exclusive(planLock);
    keptScenes().planned.clear();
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
    KeptScenes& kept = keptScenes();
    const SceneKey key = keyOf(directory, wanted);
    if (const IsolatedImport* scene = kept.find(key, path, limits)) {
        return *scene;
    }
    Plan& plan = ownPlan();
    auto holder = std::find_if(plan.helpers.begin(), plan.helpers.end(), [&](const Helper& h) {
        return std::find(h.files.begin(), h.files.end(), wanted) != h.files.end();
    });
    const bool planned =
        holder != plan.helpers.end() && plan.directory == directory && plan.limits == limits;
    // The file as it was when its helper could first read it.
    std::optional<FileIdentity> before;
    const auto inPlan = kept.planned.find(key);
    if (planned && inPlan != kept.planned.end()) {
        before = inPlan->second;
    } else if (kept.on) {
        before = identityOf(path);
    }
    if (!planned) {
        kept.planned.clear();
        startPlan(plan, directory, limits, {wanted});
        holder = plan.helpers.begin();
    }
    // Answers to files before it in its helper's share were passed over: they are dropped.
    for (;;) {
        const bool isWanted = holder->files.front() == wanted;
        result = IsolatedImport();
        if (takeAnswer(*holder, plan.limits, result) && isWanted) {
            kept.keep(key, path, before, limits, result);
            return result;
        }
    }
}

void keepImportedScenes(bool keep) {
    const std::lock_guard<std::mutex> exclusive(planLock);
    KeptScenes& kept = keptScenes();
    kept.on = keep;
    if (!keep) {
        kept.scenes.clear();
        kept.planned.clear();
    }
}
