/*
 * Reads a steady clock as float seconds, counted from the time point taken when this file's
 * statics are initialised.
 */
#include "physics/step/Clock.h"

#include <chrono>
#include <cstdint>

namespace {
const std::chrono::steady_clock::time_point programStart = std::chrono::steady_clock::now();
} // namespace

float nowSeconds() {
    const int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now() - programStart)
                                    .count();
    // Divides in two steps to turn nanoseconds into seconds.
    return static_cast<float>(nanoseconds) / 1000000.0f / 1000.0f;
}
