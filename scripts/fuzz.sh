#!/usr/bin/env bash
# A short fuzzing run: builds every fuzz target as a libFuzzer program with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer (in build-fuzz/), and fuzzes each for SECONDS (default 20),
# starting from its corpus in tests/fuzz/corpus/. New inputs go to a scratch folder, not into the
# corpus; an input that makes a target fail is kept in build-fuzz/findings/ and fails the run.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
build="$top/build-fuzz"

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSENDER_FUZZ=ON -DSENDER_WITH_GUI=OFF -DSENDER_WITH_BENCHMARKS=OFF >/dev/null
mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\.\.\. \(fuzz_[a-z0-9_]*\).*/\1/p')
if ((${#targets[@]} == 0)); then
    echo "fuzz.sh: no fuzz targets" >&2
    exit 1
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

findings="$build/findings"
mkdir -p "$findings"
status=0
for target in "${targets[@]}"; do
    name=${target#fuzz_}
    scratch=$(mktemp -d)
    cp -r "$top/tests/fuzz/corpus/$name/." "$scratch/"
    echo "fuzz.sh: $target for ${seconds} s"
    if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/$name-" "$scratch" \
        >"$build/$name.log" 2>&1; then
        echo "fuzz.sh: $target failed; its input is in $findings, its output:" >&2
        tail -n 40 "$build/$name.log" >&2
        status=1
    else
        grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/$name.log" || true
    fi
    rm -rf "$scratch"
done
exit $status
