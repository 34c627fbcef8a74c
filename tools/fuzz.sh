#!/bin/sh
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one named for a time.
#   tools/fuzz.sh SECONDS [TARGET...]   TARGET: shader_file bmp settings model_scene image demo
#                                       (default: all)
#   tools/fuzz.sh --build-only [TARGET...]   builds them and stops
# Seeds come from fuzz/corpus/TARGET; new inputs go to a scratch corpus, crashes to
# build-fuzz/artifacts/. Fails when any target finds a fault.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:?usage: tools/fuzz.sh SECONDS [TARGET...]}
shift
[ $# -gt 0 ] || set -- shader_file bmp settings model_scene image demo
./tools/install-deps.sh
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DOSKRA_BUILD_FUZZERS=ON -DOSKRA_BUILD_TESTS=OFF \
    -DOSKRA_BUILD_BENCHMARKS=OFF ${CMAKE_ARGS:-} >/dev/null
for target in "$@"; do
    cmake --build build-fuzz -j"$(nproc)" --target "fuzz_$target"
done
[ "$seconds" != "--build-only" ] || exit 0
mkdir -p build-fuzz/artifacts
export LSAN_OPTIONS="suppressions=$PWD/tools/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# One target: its own scratch corpus and X server; its report goes to build-fuzz/fuzz_TARGET.log.
fuzz_one() {
    work=$(mktemp -d)
    status=0
    ./tools/with-xvfb.sh "-screen 0 640x480x24" "build-fuzz/fuzz/fuzz_$1" \
        -max_total_time="$seconds" -timeout=100 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$1-" "$work" "fuzz/corpus/$1" \
        2>"build-fuzz/fuzz_$1.log" || status=$?
    rm -rf "$work"
    return "$status"
}
# Each target runs on one processor, so as many run side by side as there are processors: every
# target still gets its full time, and the whole run takes a fraction of it.
failed=""
set -- "$@" ""
while [ -n "$1" ]; do
    pids=""
    for slot in $(seq 1 "$(nproc)"); do
        [ -n "$1" ] || break
        echo "fuzz_$1: ${seconds}s"
        fuzz_one "$1" &
        pids="$pids $!:$1"
        shift
    done
    for entry in $pids; do
        target=${entry#*:}
        if wait "${entry%%:*}"; then
            grep -E '^stat::number_of_executed_units|^Done ' "build-fuzz/fuzz_$target.log" || true
        else
            tail -n 60 "build-fuzz/fuzz_$target.log"
            failed="$failed $target"
        fi
    done
done
[ -z "$failed" ] || {
    echo "fuzz: a fault was found by:$failed (reports in build-fuzz/artifacts/)" >&2
    exit 1
}
