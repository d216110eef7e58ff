#!/usr/bin/env bash
# wine-test.sh PROGRAM [ARGUMENT...]: runs a Windows test program under wine, as the Windows
# build's CMAKE_CROSSCOMPILING_EMULATOR (ctest and the test discovery call it).
# Under load, wine now and then starts a program that ends at once having written nothing at
# all. Such a run (no byte on standard output or error, and a failing status) is repeated once,
# and the repetition is said on standard error; its outcome stands. A program that wrote anything
# is never repeated, so a real failure stays a failure.
set -uo pipefail
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT

run() {
    wine "$@" 2>"$errors" | tee "$output"
    status=${PIPESTATUS[0]}
    cat "$errors" >&2
}

run "$@"
if [ "$status" -ne 0 ] && [ ! -s "$output" ] && [ ! -s "$errors" ]; then
    echo "wine-test.sh: $1 ended with status $status without writing anything; running it once more" >&2
    run "$@"
fi
exit "$status"
