#!/usr/bin/env bash
# Times the send run's archive and encryption stage on the benchmark files (about 72 MiB, made by
# make-bench-corpus.sh into CORPUS-FOLDER unless they are there), split into packing, encryption
# by gpg and the fixed pause. The real gpg encrypts for the demo key in a GNUPGHOME of its own.
#   scripts/bench-archive-stage.sh [CORPUS-FOLDER [RUNS]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-$top/build/bench-corpus}
runs=${2:-3}
build="$top/build"

if [ ! -f "$corpus/mixed.bin" ]; then
    "$top/scripts/make-bench-corpus.sh" "$corpus" >/dev/null
fi
cmake -S "$top" -B "$build" >/dev/null
cmake --build "$build" --target bench_archive_stage -j2 >/dev/null

work=$(mktemp -d /tmp/bench-archive-stage-XXXXXX)
export GNUPGHOME="$work/gnupg"
cleanup() {
    gpgconf --kill all 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$GNUPGHOME" "$work/program" "$work/tmp"
gpg --batch --quiet --import "$top/tests/fixtures/demo-key/public.asc"
echo "$(cat "$top/tests/fixtures/demo-key/fingerprint"):6:" | gpg --quiet --import-ownertrust 2>/dev/null
gpg --quiet --check-trustdb 2>/dev/null

# gpg.exe: the system's gpg behind a wrapper that notes how long gpg itself took.
cat >"$work/program/gpg.exe" <<WRAPPER
#!/bin/sh
start=\$(date +%s%N)
$(command -v gpg) "\$@"
status=\$?
echo \$((\$(date +%s%N) - start)) >"$work/program/gpg-nanoseconds"
exit \$status
WRAPPER
chmod 755 "$work/program/gpg.exe"

echo "files: $(du -cb "$corpus"/text.bin "$corpus"/binary.bin "$corpus"/mixed.bin | tail -1 | cut -f1) bytes in 3 files"
TMPDIR="$work/tmp" "$build/bench/bench_archive_stage" "$work/program" "$runs" \
    "$corpus/text.bin" "$corpus/binary.bin" "$corpus/mixed.bin"
