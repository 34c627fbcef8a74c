#!/bin/sh
# Builds the game alone (not the tests, benchmarks or tools: tools/test.sh builds those) and starts
# it from the repo root (the game reads its data from there).
# With a display the game opens its window and runs until you quit. Without one it runs on a
# virtual X server for a few frames, saves a screenshot of the window and quits with Escape.
set -eu
cd "$(dirname "$0")/.."
BUILD_TARGETS=oskra ./tools/build.sh

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec ./build/oskra
fi

SHOT="${OSKRA_SCREENSHOT:-$(pwd)/build/screenshot.png}"
echo "No display found: running on Xvfb, screenshot goes to $SHOT"
xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
    ./build/oskra &
    GAME=$!
    xdotool search --sync --name "^Oskra$" >/dev/null
    # Software rendering takes over a second per frame: let several frames reach the screen.
    sleep "${OSKRA_PLAY_SECONDS:-20}"
    import -window root "$1"
    xdotool search --name "^Oskra$" windowfocus key Escape 2>/dev/null || xdotool key Escape
    wait $GAME
' sh "$SHOT"
echo "Screenshot of the game window: $SHOT"
