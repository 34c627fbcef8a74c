#!/bin/sh
# Installs what is missing, then configures and builds Oskra into build/ (or $BUILD_DIR).
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
dir="${BUILD_DIR:-build}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$dir" -j"$(nproc)"
