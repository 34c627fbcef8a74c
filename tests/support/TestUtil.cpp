/*
 * Implements the shared test helpers: line splitting, a mkdtemp folder that is deleted on
 * destruction, whole-file reads and writes, and shell commands run through popen with their output
 * collected.
 */
#include "support/TestUtil.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // getline drops the newline, and a last line without one still counts. "a\nb\n" and "a\nb"
    // both give two lines; empty text gives none.
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> CaptureStdout::lines() const {
    return splitLines(text());
}

ScratchDir::ScratchDir() {
    // mkdtemp replaces the six X's and creates the folder, editing the pattern in place, so it
    // needs a writable copy that ends in NUL.
    std::string pattern = (fs::temp_directory_path() / "oskra-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    // If mkdtemp fails, the path keeps the unreplaced pattern, and no folder was created for it.
    path_ = made != nullptr ? made : pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The error_code overload stops the destructor from throwing when removal fails.
    fs::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& relative, const std::string& content) const {
    const fs::path full = fs::path(path_) / relative;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << content;
    return full.string();
}

int runCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::array<char, 4096> chunk{};
    size_t n = 0;
    // Reads until end of file, so this waits until the command closes its output.
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        output.append(chunk.data(), n);
    }
    const int status = pclose(pipe);
    // pclose returns a wait status. A command killed by a signal gives -1, the same value as a
    // failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeWholeFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    // trunc drops any old content. The temporary stream is flushed and closed at the end of this
    // statement.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string sourcePath(const std::string& relative) {
    return (fs::path(OSKRA_SOURCE_DIR) / relative).string();
}

std::string xvfbRun(const std::string& serverArgs) {
    // Puts the script path and the server arguments in single quotes, so the shell keeps arguments
    // with spaces as one word each.
    return "sh '" + sourcePath("tools/with-xvfb.sh") + "' '" + serverArgs + "'";
}
