#!/bin/sh
# Installs what is missing, then configures and builds Oskra into build/ (or $BUILD_DIR): every
# target, or only those named in BUILD_TARGETS (tools/play.sh builds just the game).
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
dir="${BUILD_DIR:-build}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-} >/dev/null
if [ -n "${BUILD_TARGETS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$dir" -j"$(nproc)" --target $BUILD_TARGETS
else
    cmake --build "$dir" -j"$(nproc)"
fi
