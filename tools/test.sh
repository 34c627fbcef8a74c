#!/bin/sh
# Builds Oskra and runs every test; the GL tests get a virtual X server with Mesa's llvmpipe.
# BUILD_DIR and CMAKE_ARGS choose another build, e.g. the sanitizer one (tools/test-sanitized.sh).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}" ./tools/build.sh
./tools/with-xvfb.sh "-screen 0 1600x900x24" \
    ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)" --timeout 1200
