#!/bin/sh
# Builds Oskra with the address and undefined-behaviour sanitizers into build-asan/ and runs every
# test there. Any sanitizer report fails its test; tools/sanitize/lsan.supp names the only leaks
# that are let through. With --build-only it builds and stops (CI builds ahead while other steps run).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=build-asan CMAKE_ARGS="-DOSKRA_SANITIZE=ON -DOSKRA_BUILD_BENCHMARKS=OFF ${CMAKE_ARGS:-}" \
    ./tools/build.sh
[ "${1:-}" != "--build-only" ] || exit 0
# Every program the tests start keeps the GL driver loaded until it exits (see
# tools/sanitize/keep-gl-driver.c); the preloaded helper comes before the sanitizer's runtime.
export LD_PRELOAD="$PWD/build-asan/liboskra_keep_gl_driver.so"
export ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0"
export LSAN_OPTIONS="suppressions=$PWD/tools/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# A session bus of its own, as every desktop session has: without one, libdbus tries to start a
# bus through the X display whenever the sound library opens its D-Bus connection, and leaks a
# read buffer on that failing path (see tools/sanitize/lsan.supp).
./tools/with-xvfb.sh "-screen 0 1600x900x24" dbus-run-session -- \
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 1200
