#!/bin/sh
# Builds Oskra and runs every test; the GL tests get a virtual X server with Mesa's llvmpipe.
set -eu
cd "$(dirname "$0")/.."
./tools/build.sh
xvfb-run -a -s "-screen 0 1600x900x24" \
    ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 1200
