#pragma once
// What the fuzz targets share: a scratch folder for the files the game's readers open, and one
// hidden GL context for the readers that upload what they read.
#include <cstddef>
#include <cstdint>
#include <string>

// Writes the bytes as `name` in this process's scratch folder (removed at exit); returns its path.
std::string writeInput(const uint8_t* data, size_t size, const std::string& name);
// The folder writeInput writes into.
const std::string& scratchFolder();
// Makes a hidden GL 3.3 context current once; aborts when there is no X display to make it on.
void requireGlContext();
