#pragma once
// Small helpers shared by the tests: console capture, scratch folders and files, child processes.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// Redirects std::cout into a buffer for its lifetime.
class CaptureStdout {
public:
    CaptureStdout() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
    ~CaptureStdout() { std::cout.rdbuf(old_); }
    std::string text() const { return buffer_.str(); }
    std::vector<std::string> lines() const;

private:
    std::ostringstream buffer_;
    std::streambuf* old_;
};

std::vector<std::string> splitLines(const std::string& text);

// A fresh folder under the system temp dir, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return path_; }
    // Writes a file (creating parent folders) and returns its full path.
    std::string write(const std::string& relative, const std::string& content) const;

private:
    std::string path_;
};

// The whole of a file, byte for byte; empty when there is none or it cannot be read.
std::string readWholeFile(const std::string& path);
// Replaces a file with `text`, making its folders first.
void writeWholeFile(const std::string& path, const std::string& text);

// Runs a shell command, returns its exit status; its standard output goes to `output`.
int runCommand(const std::string& command, std::string& output);

// A command prefix that runs the rest of the line against an X server of its own with the given
// server arguments (tools/with-xvfb.sh: the server picks its display number and is ready before
// the command starts).
std::string xvfbRun(const std::string& serverArgs);

// Absolute path of a file in the repository.
std::string sourcePath(const std::string& relative);
