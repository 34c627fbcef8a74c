#!/usr/bin/env bash
# Regenerates the assets and fails if anything differs from what is committed.
# Runs only where Blender is installed; elsewhere it says so and succeeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v blender >/dev/null; then
    echo "blender not installed: reproducibility check skipped"
    exit 0
fi
"$root/tools/assets/generate.sh"
cd "$root"
changes=$(git status --porcelain -- Models Animation PhysX Assets packaging)
if [ -n "$changes" ]; then
    echo "regenerated assets differ from the committed ones:"
    echo "$changes"
    exit 1
fi
echo "assets reproduce exactly"
