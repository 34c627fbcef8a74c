#!/usr/bin/env bash
# Photographs a first start: the game binary on its own virtual X server, with an empty settings
# folder, the frame-time overlay (F3) on. Saves OUT_DIR/first-start-before.png a few seconds in (the
# preset the data's settings name, as a first start finds it), waits for the game's line saying
# which quality it chose for the machine, and saves OUT_DIR/first-start-after.png once the overlay
# has summed up frames of the chosen quality. Run from the repository root after building:
#     tools/capture/first-start.sh [OUT_DIR] [WIDTHxHEIGHT]
set -euo pipefail
out=${1:-build/first-start}
screen=${2:-1600x900}
game=${OSKRA_GAME:-build/oskra}
mkdir -p "$out"
out=$(cd "$out" && pwd)
scratch=$(mktemp -d)
trap 'kill "$game_pid" "$x_pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
x_pid=$!
export DISPLAY=$display
sleep 2

env XDG_CONFIG_HOME="$scratch/config" SDL_AUDIODRIVER=dummy "$game" >"$out/first-start.log" 2>&1 &
game_pid=$!
wid=""
for _ in $(seq 600); do
    wid=$(xdotool search --onlyvisible --name '^Oskra$' 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    sleep 0.5
done
[ -n "$wid" ] || { echo "no game window" >&2; exit 1; }
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
sleep 3
xdotool key --window "$wid" F3
# Long enough for two seconds of frames of the start's preset to be summed up, however slow.
sleep "${BEFORE_SECONDS:-12}"
import -window root "$out/first-start-before.png"
for _ in $(seq 900); do
    grep -q '^Quality set to' "$out/first-start.log" && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.5
done
sleep "${AFTER_SECONDS:-5}"
import -window root "$out/first-start-after.png"
xdotool key --window "$wid" Escape
wait "$game_pid" || true
grep -E '^(Quality set to|Settings saved to)' "$out/first-start.log" || echo "no quality chosen"
echo "saved settings:"
cat "$scratch/config/oskra/settings.ini" 2>/dev/null | grep -A1 '^\[graphics\]' || true
