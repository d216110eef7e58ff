#!/usr/bin/env bash
# Prints, per file of the benchmark corpus, the compressor's speed single-threaded and with its
# workers side by side, and the speed-up (bench/DeflateBenchmark.cpp says how it measures).
#   scripts/bench-deflate.sh [CORPUS_FOLDER [RUNS]]
# Installs what is missing, builds the benchmark in build/, and makes the corpus the first time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-/tmp/sender-bench-corpus}
runs=${2:-5}

"$top/scripts/install-deps.sh"
if [ ! -f "$top/build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$top/build"
fi
cmake --build "$top/build" -j"$(nproc)" --target bench_deflate
if [ ! -f "$corpus/mixed.bin" ]; then
    "$top/scripts/make-bench-corpus.sh" "$corpus"
fi
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
"$top/build/bench/bench_deflate" "$corpus" 8 "$runs"
