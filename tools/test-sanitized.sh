#!/bin/sh
# Builds Oskra with the address and undefined-behaviour sanitizers into build-asan/ and runs every
# test there. Any sanitizer report fails its test; tools/sanitize/lsan.supp names the only leaks
# that are let through.
set -eu
cd "$(dirname "$0")/.."
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
BUILD_DIR=build-asan CMAKE_ARGS="-DOSKRA_SANITIZE=ON -DOSKRA_BUILD_BENCHMARKS=OFF ${CMAKE_ARGS:-}" \
    exec ./tools/test.sh
