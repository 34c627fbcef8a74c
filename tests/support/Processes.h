#pragma once
// The processes of this machine as /proc shows them, for tests of what the game leaves running.
#include <string>
#include <sys/types.h>
#include <vector>

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?'; // 'Z' for one that ended and was not waited for
    std::string name;
};

std::vector<ProcessEntry> listProcesses();

// The processes below this one, at any depth.
std::vector<ProcessEntry> descendantProcesses();
