#!/bin/sh
# Runs the timedemo of the shipped route for each quality preset at three window sizes under a
# virtual X server, and writes the figures as a table into docs/demos.md between its timedemo
# markers. Builds the game first when needed.
#   tools/bench-timedemo.sh            # all presets and sizes (about 20 minutes in software GL)
#   BENCH_PRESETS="design" BENCH_SIZES="640x360" tools/bench-timedemo.sh
# Each run reads a settings file of its own (a scratch XDG_CONFIG_HOME holding the shipped
# settings with the window size and [graphics] quality set), so the player's own settings file is
# never read or written. The slow sizes stop after a number of frames (BENCH_FRAMES_<W>x<H>, 0 for
# the whole route) so that the whole run stays within about 25 minutes on a 2-core machine
# without a GPU; the frames are then the route's first ones. Every run's frame times are kept in
# build/bench-timedemo/<preset>-<size>.csv.
set -eu
cd "$(dirname "$0")/.."

presets=${BENCH_PRESETS:-"design high medium low"}
sizes=${BENCH_SIZES:-"640x360 1280x720 1600x900"}
demo=Assets/demos/route.demo
readme=${BENCH_TABLE_FILE:-docs/demos.md}
begin='<!-- timedemo-table:begin -->'
end='<!-- timedemo-table:end -->'

frames_for() {
    case $1 in
    640x360) echo "${BENCH_FRAMES_640x360:-200}" ;;
    1280x720) echo "${BENCH_FRAMES_1280x720:-80}" ;;
    1600x900) echo "${BENCH_FRAMES_1600x900:-60}" ;;
    *) echo 0 ;;
    esac
}

if [ ! -f build/CMakeCache.txt ]; then
    ./tools/build.sh
else
    cmake --build build --target oskra -j"$(nproc)" >/dev/null
fi
grep -q "$begin" "$readme" && grep -q "$end" "$readme" || {
    echo "bench-timedemo: $readme has no $begin ... $end markers" >&2
    exit 1
}

out=build/bench-timedemo
mkdir -p "$out"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/oskra-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
table="$scratch/table.md"
{
    echo "| preset | window | frames | median ms (fps) | 95th % ms | 99th % ms | worst ms | average fps | GPU ms: shadow / scene / blur / composite / HUD |"
    echo "|---|---|---|---|---|---|---|---|---|"
} >"$table"
failed=0
started=$(date +%s)
load_before=$(cut -d' ' -f1 /proc/loadavg)
for preset in $presets; do
    for size in $sizes; do
        width=${size%x*}
        height=${size#*x}
        limit=$(frames_for "$size")
        config="$scratch/config-$preset-$size"
        mkdir -p "$config/oskra"
        # The shipped settings without the keys set here, then those keys in sections of their own.
        grep -Ev '^[[:space:]]*(width|height|fullscreen|quality)[[:space:]]*=' Assets/settings.ini \
            >"$config/oskra/settings.ini"
        printf '\n[window]\nwidth = %s\nheight = %s\nfullscreen = false\n\n[graphics]\nquality = %s\n' \
            "$width" "$height" "$preset" >>"$config/oskra/settings.ini"
        set -- --timedemo "$demo" --frames-out "$out/$preset-$size.csv"
        [ "$limit" -gt 0 ] && set -- "$@" --frames "$limit"
        if [ "$limit" -gt 0 ]; then
            echo "bench-timedemo: $preset at $size, $limit frames" >&2
        else
            echo "bench-timedemo: $preset at $size, the whole route" >&2
        fi
        log="$out/$preset-$size.log"
        status=0
        XDG_CONFIG_HOME="$config" SDL_AUDIODRIVER=dummy \
            tools/with-xvfb.sh "-screen 0 1600x900x24" build/oskra "$@" >"$log" 2>&1 || status=$?
        summary=$(grep -E '^(Timedemo:|Frame time:|Average:|Render passes )' "$log" || true)
        echo "$summary" >&2
        if [ "$status" -ne 0 ] || [ -z "$summary" ]; then
            echo "bench-timedemo: $preset at $size failed (status $status), see $log" >&2
            echo "| $preset | $size | failed | | | | | | |" >>"$table"
            failed=1
            continue
        fi
        # "Timedemo: N frames at WxH in S s", "Frame time: median A ms, 95th percentile B ms, ...",
        # "Average: F frames per second", "Render passes (...): shadow A ms, lit scene B ms, ..."
        echo "$summary" | awk -v preset="$preset" -v size="$size" '
            /^Timedemo:/ { frames = $2 }
            /^Frame time:/ {
                gsub(/,/, "")
                median = $4; p95 = $8; p99 = $12; worst = $15
            }
            /^Average:/ { fps = $2 }
            /^Render passes/ {
                gsub(/,/, "")
                passes = sprintf("%.1f / %.1f / %.1f / %.1f / %.2f", $8, $12, $15, $18, $21)
            }
            END {
                printf "| %s | %s | %s | %.1f (%.1f) | %.1f | %.1f | %.1f | %.2f | %s |\n",
                    preset, size, frames, median, 1000 / median, p95, p99, worst, fps, passes
            }' >>"$table"
    done
done
minutes=$(( ($(date +%s) - started + 59) / 60 ))
renderer=$(tools/with-xvfb.sh "-screen 0 640x480x24" glxinfo -B 2>/dev/null |
    sed -n 's/^ *OpenGL renderer string: //p')
{
    echo
    echo "Measured $(date -u +%Y-%m-%d) at commit $(git rev-parse --short HEAD 2>/dev/null || echo '?')"
    echo "in $minutes minutes on $(nproc) cores, ${renderer:-an unknown renderer};"
    echo "load average $load_before at the start, $(cut -d' ' -f1 /proc/loadavg) at the end."
} >>"$table"

# The table replaces whatever stood between the markers.
awk -v begin="$begin" -v end="$end" -v table="$table" '
    $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
    $0 == end { skip = 0 }
    !skip { print }' "$readme" >"$scratch/readme"
cat "$scratch/readme" >"$readme"
cat "$table"
exit "$failed"
