#!/usr/bin/env bash
# Measures the compressor, single-threaded (SENDER_DEFLATE_PLAIN=1) and with its workers:
#   1. in memory, per file of the benchmark corpus (bench/DeflateBenchmark.cpp says how);
#   2. as whole `zipfiles` processes, per corpus file and per real file of the machine (man pages,
#      a shared library), median wall-clock MB/s of RUNS alternating runs. Given the `zipfiles` of
#      another build (BEFORE), it is timed in the same rounds, and every archive it writes must be
#      byte for byte this build's.
#   scripts/bench-deflate.sh [CORPUS_FOLDER [RUNS [BEFORE]]]
# Installs what is missing, builds in build/, makes the corpus the first time. Wall-clock figures
# depend on what else the machine does: the load is printed beside them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-/tmp/sender-bench-corpus}
runs=${2:-5}
before=${3:-}

"$top/scripts/install-deps.sh"
if [ ! -f "$top/build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$top/build"
fi
cmake --build "$top/build" -j"$(nproc)" --target bench_deflate zipfiles
if [ ! -f "$corpus/mixed.bin" ]; then
    "$top/scripts/make-bench-corpus.sh" "$corpus"
fi
# Real files as they are on the machine: the manual pages of section 1, unpacked by Python's
# reader, and a large shared library.
if [ ! -f "$corpus/manpages.bin" ]; then
    python3 - "$corpus/manpages.bin" <<'EOF'
import glob, gzip, sys
with open(sys.argv[1], "wb") as out:
    for name in sorted(glob.glob("/usr/share/man/man1/*.gz")):
        with gzip.open(name) as page:
            out.write(page.read())
EOF
fi
library=$(readlink -f /usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6)
zipfiles="$top/build/tools/zipfiles/zipfiles"

load() { echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"; }

load
"$top/build/bench/bench_deflate" "$corpus" 8 "$runs"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Prints "WALL:USER", the wall-clock and user CPU seconds of one archiving of $3 by the zipfiles
# $1, with PLAIN=$2, into $scratch/$4.zip. The CPU time of the plain loop is what the load of
# other processes disturbs least.
time_zipfiles() {
    rm -f "$scratch/$4.zip"
    local TIMEFORMAT='%R:%U'
    { time SENDER_DEFLATE_PLAIN=$2 "$1" "$scratch/$4.zip" "$3" >/dev/null; } 2>&1
}

echo
load
echo "zipfiles, whole processes, level 8, median of $runs runs, MB/s (10^6 input bytes per second)"
echo "(plain cpu: user CPU seconds of the plain loop, median)"
header="file                 bytes   plain    both  plain cpu"
if [ -n "$before" ]; then
    header+="  before plain  before both  before plain cpu"
fi
echo "$header"
status=0
for file in "$corpus/text.bin" "$corpus/binary.bin" "$corpus/mixed.bin" "$corpus/manpages.bin" \
    "$library"; do
    declare -A seconds=()
    # A first read settles the file's access time, which the archive keeps, and its pages.
    cat "$file" >/dev/null
    for ((i = 0; i < runs; i++)); do
        for plain in 1 0; do
            seconds[now$plain]+="$(time_zipfiles "$zipfiles" $plain "$file" now$plain) "
            if [ -n "$before" ]; then
                seconds[before$plain]+="$(time_zipfiles "$before" $plain "$file" before$plain) "
                cmp -s "$scratch/now$plain.zip" "$scratch/before$plain.zip" ||
                    { echo "DIFFERENT archives of $file (plain=$plain)"; status=1; }
            fi
        done
        cmp -s "$scratch/now1.zip" "$scratch/now0.zip" ||
            { echo "DIFFERENT archives of $file with and without the workers"; status=1; }
    done
    python3 - "$(basename "$file")" "$(stat -c %s "$file")" "${seconds[now1]}" "${seconds[now0]}" \
        "${seconds[before1]:-}" "${seconds[before0]:-}" <<'EOF'
import statistics, sys
name, size = sys.argv[1], int(sys.argv[2])
def median(runs, field):
    return statistics.median(float(run.split(":")[field]) for run in runs.split())
now_plain, now_both, before_plain, before_both = sys.argv[3:7]
row = (f"{name[:16]:16} {size:9} {size / 1e6 / median(now_plain, 0):7.1f}"
       f" {size / 1e6 / median(now_both, 0):7.1f} {median(now_plain, 1):10.2f}")
if before_plain.strip():
    row += (f" {size / 1e6 / median(before_plain, 0):13.1f}"
            f" {size / 1e6 / median(before_both, 0):12.1f} {median(before_plain, 1):17.2f}")
print(row)
EOF
    unset seconds
done
exit $status
