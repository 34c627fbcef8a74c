#!/bin/sh
# Builds the game and its Debian package; prints the package's path.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$(nproc)" --target oskra
(cd build && cpack -G DEB >/dev/null)
ls "$PWD"/build/oskra_*.deb
