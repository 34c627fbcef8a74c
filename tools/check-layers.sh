#!/bin/sh
# Checks the include layering of the game's code under SRC (default: src/).
# - physics/, model/ and render/ are below the game's own app/: they never include an app/ header.
# - Dear ImGui is the menu's business: only app/menu/ includes it.
# Prints every offending line and exits with 1 when there is one.
set -eu
src="${1:-src}"
status=0
report() {
    if [ -n "$2" ]; then
        echo "$1:"
        echo "$2"
        status=1
    fi
}
report "a lower room includes the game's app/ headers" \
    "$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]app/' \
        "$src/physics" "$src/model" "$src/render" || true)"
report "ImGui is included outside app/menu/" \
    "$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](imgui|backends/imgui)' "$src" |
        grep -v "^$src/app/menu/" || true)"
exit $status
