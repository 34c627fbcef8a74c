#!/bin/sh
# The include-layer check passes on the game's code and fails on each kind of planted violation.
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
check="$root/tools/check-layers.sh"
"$check" "$root/src" || { echo "FAIL: the game's own code breaks a layer"; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
plant() { # folder, line: a copy of src/ with the line added to a new header in that folder
    rm -rf "$scratch/src"
    cp -r "$root/src" "$scratch/src"
    mkdir -p "$scratch/src/$1"
    printf '#pragma once\n%s\n' "$2" > "$scratch/src/$1/Planted.h"
    if "$check" "$scratch/src" >/dev/null; then
        echo "FAIL: '$2' in src/$1 was not caught"
        exit 1
    fi
}
plant physics '#include "app/Game.h"'
plant physics/camera '#include "app/rules/GameRules.h"'
plant render/overlay '#include "app/menu/GameMenu.h"'
plant model '#  include <app/options/Settings.h>'
plant app/rules '#include <imgui.h>'
plant render '#include "imgui_impl_opengl3.h"'
echo "include layers: every planted violation caught"
