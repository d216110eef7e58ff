#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test:
#   1. the format check;
#   2. the full build (core, program, GUI and end-to-end tests) and all its tests;
#   3. the Qt-free core once more under AddressSanitizer and UndefinedBehaviorSanitizer;
#   4. a short fuzzing run of every fuzz target (libFuzzer, 20 seconds each);
#   5. the Windows build, cross-built with mingw-w64, and its tests under wine;
#   6. the Windows program with its window against Qt for Windows (built from Debian's source
#      once into a cache, about half an hour on two cores, else reused), its tests under wine,
#      screenshots of its window and dialog under Xvfb, and its package.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$top/scripts/install-deps.sh"
"$top/scripts/check-format.sh"

cmake -S "$top" -B "$top/build" -DSENDER_WERROR=ON
cmake --build "$top/build" -j"$jobs"
ctest --test-dir "$top/build" --output-on-failure -j"$jobs"

cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DSENDER_WERROR=ON \
    -DSENDER_WITH_GUI=OFF -DSENDER_WITH_BENCHMARKS=OFF -DSENDER_SANITIZE=ON
cmake --build "$top/build-sanitize" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$top/build-sanitize" --output-on-failure -j"$jobs"

"$top/scripts/fuzz.sh" 20

"$top/scripts/test-windows.sh"
"$top/scripts/test-windows-gui.sh"
"$top/scripts/screenshot-windows.sh"
"$top/scripts/package-windows.sh"
