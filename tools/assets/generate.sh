#!/usr/bin/env bash
# Regenerates every model, texture, image and sound of the game in place, byte for byte the same
# on every run. Needs the packages of install-generator-deps.sh (Blender, numpy, sox, lame,
# ImageMagick with the DejaVu fonts); the game itself only reads the committed results.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/tools/assets"
py=/usr/bin/python3 # Debian's Python, the one python3-numpy installs into
cd "$root"
"$py" "$here/level.py" "$root"
"$py" "$here/gui.py" "$root"
"$py" "$here/sounds.py" "$root"
"$py" "$here/icon.py" "$root"
# One thread and a fixed hash seed keep Blender's exports identical between runs.
PYTHONHASHSEED=0 blender -t 1 -b --factory-startup -P "$here/characters.py" -- "$root" >/dev/null
echo "assets regenerated under $root"
