// The processes that import model files, seen from outside through /proc: what each holds while
// it works. A process that parses a stranger's file must hold no way to another import's answer.
#include "model/SceneFiles.h"
#include "model/import/IsolatedImport.h"
#include "support/Processes.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

// The pipes and sockets a process holds past its standard streams.
std::vector<std::string> channelsOf(pid_t pid) {
    std::vector<std::string> channels;
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (std::stoi(fd.path().filename()) <= 2) {
            continue;
        }
        const std::string target = fs::read_symlink(fd.path(), error).string();
        if (target.rfind("pipe:", 0) == 0 || target.rfind("socket:", 0) == 0) {
            channels.push_back(fd.path().filename().string() + " -> " + target);
        }
    }
    return channels;
}

} // namespace

// Two files import at once; each importing process holds its own answer channel and nothing of
// the other's, so a file that takes over its importer cannot read or forge another file's scene.
TEST(ImportProcesses, AnImportingProcessHoldsNoChannelButItsOwn) {
    ScratchDir dir;
    const std::string grid = quadGridObj(200);
    std::vector<PlannedImport> plan;
    for (int i = 0; i < 12; ++i) {
        plan.push_back({dir.write("grid" + std::to_string(i) + ".obj", grid), 0x80002B});
    }
    importAhead(plan);
    // The importing processes are those below this one with none below them.
    size_t mostAtOnce = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (mostAtOnce < 2 && std::chrono::steady_clock::now() < until) {
        const std::vector<ProcessEntry> below = descendantProcesses();
        size_t importing = 0;
        for (const ProcessEntry& process : below) {
            const pid_t pid = process.pid;
            const bool leaf = std::none_of(below.begin(), below.end(),
                                           [&](const ProcessEntry& p) { return p.parent == pid; });
            if (!leaf || process.state == 'Z') {
                continue;
            }
            const std::vector<std::string> channels = channelsOf(pid);
            if (channels.empty()) {
                continue; // gone while it was looked at, or not yet handed its channel
            }
            ++importing;
            std::string held;
            for (const std::string& channel : channels) {
                held += channel + "; ";
            }
            EXPECT_EQ(1u, channels.size()) << "process " << pid << " holds " << held;
        }
        mostAtOnce = std::max(mostAtOnce, importing);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(2u, mostAtOnce) << "two files were never imported at once";
    for (const PlannedImport& file : plan) {
        EXPECT_TRUE(importInChild(file.path, file.flags).imported) << file.path;
    }
}

// A kept scene answers only the same file, unchanged, asked for in the same way: every other
// case starts a helper and brings back what is on disk now. A stale scene would build a level
// from a file the player has since replaced.
TEST(ImportProcesses, AKeptSceneAnswersOnlyTheSameUnchangedFile) {
    ScratchDir dir;
    constexpr unsigned int kFlags = 0x80002B;
    const std::string grid = quadGridObj(20);
    // The same length, another shape: the first vertex moves.
    std::string moved = grid;
    moved.replace(moved.find("v 0 0 0"), 7, "v 0 0 5");
    const std::string path = dir.write("grid.obj", grid);
    const auto helperStarts = [&](unsigned int flags) {
        importAhead({{path, flags}});
        const bool started = !descendantProcesses().empty();
        endImports();
        return started;
    };
    keepImportedScenes(true);
    const IsolatedImport first = importInChild(path, kFlags);
    ASSERT_TRUE(first.imported) << first.error;
    EXPECT_FALSE(helperStarts(kFlags));
    EXPECT_EQ(importInChild(path, kFlags).scene, first.scene);
    EXPECT_TRUE(helperStarts(kFlags | 0x4)) << "other flags";

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"rewritten in place, same size and modification time",
         [&] {
             struct stat before {};
             ::stat(path.c_str(), &before);
             std::ofstream(path, std::ios::binary | std::ios::trunc) << moved;
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         }},
        {"replaced by another file",
         [&] {
             const std::string other = dir.write("other.obj", grid);
             std::filesystem::rename(other, path);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const std::string was = importInChild(path, kFlags).scene;
        change.make();
        EXPECT_TRUE(helperStarts(kFlags));
        const IsolatedImport now = importInChild(path, kFlags);
        ASSERT_TRUE(now.imported) << now.error;
        EXPECT_NE(now.scene, was);
        // And the new scene is kept in turn.
        EXPECT_FALSE(helperStarts(kFlags));
    }
    // Turned off, nothing kept answers any more.
    keepImportedScenes(false);
    EXPECT_TRUE(helperStarts(kFlags));
}
