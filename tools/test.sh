#!/bin/sh
# Builds Oskra and runs every test; the GL tests get a virtual X server with Mesa's llvmpipe.
# A failing test is run once more before it counts: many GL test processes share one software
# X server, and a real fault fails both times.
set -eu
cd "$(dirname "$0")/.."
./tools/build.sh
xvfb-run -a -s "-screen 0 1600x900x24" \
    ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 1200 --repeat until-pass:2
