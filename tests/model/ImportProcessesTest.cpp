// The processes that import model files, seen from outside through /proc: what each holds while
// it works. A process that parses a stranger's file must hold no way to another import's answer.
#include "model/import/IsolatedImport.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Every process below this one, by its parent.
std::map<pid_t, pid_t> descendants() {
    std::map<pid_t, pid_t> parentOf;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream statFile(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)),
                         std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        if (fields >> state >> parent && state != "Z") {
            parentOf[static_cast<pid_t>(std::stol(name))] = parent;
        }
    }
    std::map<pid_t, pid_t> below;
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto& [pid, parent] : parentOf) {
            if (below.count(pid) == 0 && (parent == ::getpid() || below.count(parent) != 0)) {
                below[pid] = parent;
                grew = true;
            }
        }
    }
    return below;
}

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

// A flat grid of n x n quads: a file that takes the importer a while.
std::string gridObj(int n) {
    std::ostringstream grid;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            grid << "v " << i << ' ' << j << ' ' << (i * j) % 7 << '\n';
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const int a = i * (n + 1) + j + 1, b = a + 1, c = a + n + 1, d = c + 1;
            grid << "f " << a << ' ' << b << ' ' << d << ' ' << c << '\n';
        }
    }
    return grid.str();
}
} // namespace

// Two files import at once; each importing process holds its own answer channel and nothing of
// the other's, so a file that takes over its importer cannot read or forge another file's scene.
TEST(ImportProcesses, AnImportingProcessHoldsNoChannelButItsOwn) {
    ScratchDir dir;
    const std::string grid = gridObj(200);
    std::vector<PlannedImport> plan;
    for (int i = 0; i < 12; ++i) {
        plan.push_back({dir.write("grid" + std::to_string(i) + ".obj", grid), 0x80002B});
    }
    importAhead(plan);
    // The importing processes are those below this one with none below them.
    size_t mostAtOnce = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (mostAtOnce < 2 && std::chrono::steady_clock::now() < until) {
        const std::map<pid_t, pid_t> below = descendants();
        size_t importing = 0;
        for (const auto& [pid, parent] : below) {
            bool leaf = true;
            for (const auto& [other, itsParent] : below) {
                leaf = leaf && itsParent != pid;
            }
            if (!leaf) {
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
