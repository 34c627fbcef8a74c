/*
 * Scans the numeric entries of /proc and parses each stat line into pid, name, state and parent.
 * From that one snapshot it then collects every process that descends from this test program.
 */
#include "support/Processes.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <unistd.h>

std::vector<ProcessEntry> listProcesses() {
    std::vector<ProcessEntry> processes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Only names made entirely of digits are processes. Entries such as self are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream statFile(entry.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(statFile)),
                               std::istreambuf_iterator<char>());
        // The name sits in parentheses and may itself hold spaces or ')', so the last ')' is the
        // one that closes it. For "123 (a b) S 1" the name is "a b".
        const size_t open = stat.find('(');
        const size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            continue; // gone while it was read
        }
        ProcessEntry process;
        process.pid = static_cast<pid_t>(std::stol(name));
        process.name = stat.substr(open + 1, close - open - 1);
        // The text after ") " starts with the state letter and then the parent pid: "S 1" gives
        // state 'S' and parent 1.
        std::istringstream fields(stat.substr(close + 2));
        if (fields >> process.state >> process.parent) {
            processes.push_back(process);
        }
    }
    return processes;
}

std::vector<ProcessEntry> descendantProcesses() {
    const std::vector<ProcessEntry> all = listProcesses();
    std::set<pid_t> below = {::getpid()};
    std::vector<ProcessEntry> found;
    // Passes over the snapshot repeat until one adds no pid, because a child can come before its
    // parent in the list. insert(...).second makes sure each process is added only once.
    for (bool grew = true; grew;) {
        grew = false;
        for (const ProcessEntry& process : all) {
            if (below.count(process.parent) != 0 && below.insert(process.pid).second) {
                found.push_back(process);
                grew = true;
            }
        }
    }
    return found;
}
