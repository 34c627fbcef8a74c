#pragma once
// A valid PNG of one colour and any size, built in memory: a few hundred kilobytes can declare
// the 16384 x 16384 pixels that cost gigabytes once decoded.
#include <string>

// 8-bit RGB, every pixel (r, g, b). Compresses row by row, so even the largest sizes never hold
// the raw image in memory.
std::string solidPng(int width, int height, unsigned char r, unsigned char g, unsigned char b);
