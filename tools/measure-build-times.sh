#!/bin/sh
# Measures a fresh clone of a commit of this repository, as a new player or CI meets it, and
# prints the figures as rows for docs/build-times.md, with the date, commit and machine load.
#   tools/measure-build-times.sh first-play [COMMIT]  # tools/play.sh until the game has shown
#                                                     # its window and quit (no display: Xvfb)
#   tools/measure-build-times.sh ci [COMMIT]          # each step of .ci/run, CI=true; the
#                                                     # run's whole output is kept in
#                                                     # ci-COMMIT.log
#   tools/measure-build-times.sh rows LOG [COMMIT]    # the rows of a .ci/run output taken
#                                                     # before (no load column)
# COMMIT defaults to HEAD. The packages are assumed installed (tools/install-deps.sh): their
# download and install time is the same before and after and is not measured. No compiler cache
# is used: the clone builds from nothing.
set -eu
what=${1:?usage: tools/measure-build-times.sh first-play|ci [COMMIT] | rows LOG [COMMIT]}
if [ "$what" = rows ]; then
    log=$(realpath "${2:?usage: tools/measure-build-times.sh rows LOG [COMMIT]}")
    shift
fi
cd "$(dirname "$0")/.."
here=$PWD
commit=$(git rev-parse --short "${2:-HEAD}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ "$what" != rows ]; then
    git clone -q . "$scratch/oskra"
    git -C "$scratch/oskra" checkout -q "$commit"
fi
load() { cut -d' ' -f1 /proc/loadavg; }
stamp="$(date +%F) | \`$commit\` | $(nproc) cores"
load_start=$(load)
[ "$what" = rows ] || cd "$scratch/oskra"
# The rows of a .ci/run output: "== STEP (started at HH:MM:SS)" starts each step and the next one
# ends it. $2 goes into the load column.
step_rows() {
    grep -E '^== .* \(started at [0-9:]+\)$' "$1" |
        sed -E 's/^== (.*) \(started at ([0-9:]+)\)$/\2 \1/' |
        awk -v stamp="$stamp" -v load="$2" '
        function secs(t, p) { split(t, p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
        { t = secs($1); if (t < prev) t += 86400
          if (NR > 1) { total += t - prev; printf "| %s | %s | %d s | | %s |\n", stamp, name, t - prev, load }
          prev = t; $1 = ""; name = substr($0, 2) }
        END { printf "| %s | all of .ci/run | %d s | | %s |\n", stamp, total, load }'
}
case $what in
rows)
    step_rows "$log" ""
    ;;
first-play)
    start=$(date +%s)
    env -u DISPLAY OSKRA_PLAY_SECONDS=1 OSKRA_SCREENSHOT="$scratch/shot.png" CCACHE_DISABLE=1 \
        /usr/bin/time -f '%U %S' -o "$scratch/cpu" ./tools/play.sh >"$scratch/log" 2>&1 || {
        tail -n 30 "$scratch/log"
        exit 1
    }
    wall=$(($(date +%s) - start))
    cpu=$(awk '{ printf "%d", $1 + $2 }' "$scratch/cpu")
    echo "| $stamp | first play | $wall s | $cpu s | $load_start / $(load) |"
    ;;
ci)
    log="$here/ci-$commit.log"
    CI=true CCACHE_DISABLE=1 ./.ci/run </dev/null >"$log" 2>&1 || {
        tail -n 60 "$log"
        echo "measure-build-times: .ci/run failed (its whole output: $log)" >&2
        exit 1
    }
    step_rows "$log" "$load_start / $(load)"
    ;;
*)
    echo "usage: tools/measure-build-times.sh first-play|ci [COMMIT] | rows LOG [COMMIT]" >&2
    exit 2
    ;;
esac
