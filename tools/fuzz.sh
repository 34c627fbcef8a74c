#!/bin/sh
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one named for a time.
#   tools/fuzz.sh SECONDS [TARGET...]   TARGET: shader_file bmp settings model_scene image demo
#                                       (default: all)
#   tools/fuzz.sh --build-only [TARGET...]   builds them and stops
# Seeds come from fuzz/corpus/TARGET; new inputs go to a scratch corpus, crashes to
# build-fuzz/artifacts/. Fails on the first target that finds a fault.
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
for target in "$@"; do
    work=$(mktemp -d)
    echo "fuzz_$target: ${seconds}s"
    ./tools/with-xvfb.sh "-screen 0 640x480x24" "build-fuzz/fuzz/fuzz_$target" \
        -max_total_time="$seconds" -timeout=100 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$target-" "$work" "fuzz/corpus/$target" \
        2>"build-fuzz/fuzz_$target.log" || {
        tail -n 60 "build-fuzz/fuzz_$target.log"
        rm -rf "$work"
        exit 1
    }
    grep -E '^stat::number_of_executed_units|^Done ' "build-fuzz/fuzz_$target.log" || true
    rm -rf "$work"
done
