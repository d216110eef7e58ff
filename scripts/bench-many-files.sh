#!/usr/bin/env bash
# Times whole unattended runs of the real program (Projekt /auto, to pyftpdlib on 127.0.0.1, real
# gpg with the demo key) that pack, send and then move many tiny files into a dated folder on the
# same file system: 10, 10,000 and 65,535 files (the most a list may hold). Prints the wall-clock
# time and peak memory of each run (/usr/bin/time -v) and the ratio of the 10,000-file run to the
# 10-file run. Then it times the move alone (bench_send_run's disposal figure) of 1,000 files of
# 1 MiB across file systems, into a folder on /dev/shm (a tmpfs) or MOVE-TARGET.
#   scripts/bench-many-files.sh [RUNS [MOVE-TARGET]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/lib/local-ftp-server.sh"
. "$top/scripts/lib/demo-key.sh"
. "$top/scripts/lib/timed-gpg.sh"
runs=${1:-3}
build="$top/build"

cmake -S "$top" -B "$build" >/dev/null
cmake --build "$build" --target Projekt bench_send_run -j2 >/dev/null

work=$(mktemp -d /tmp/bench-many-files-XXXXXX)
across=$(mktemp -d "${2:-/dev/shm}/bench-many-files-XXXXXX")
export GNUPGHOME="$work/gnupg"
cleanup() {
    stop_local_ftp_server
    gpgconf --kill all 2>/dev/null || true
    rm -rf "$work" "$across"
}
trap cleanup EXIT
mkdir -m 700 "$GNUPGHOME"
mkdir "$work/program" "$work/tmp" "$work/ftp" "$work/moved"
trust_demo_key "$top" "$GNUPGHOME"
start_local_ftp_server "$work/ftp" bench bench-heslo "$work/ftp-server.log"
cp "$build/src/Projekt" "$work/program/Projekt"
ln -s "$(command -v gpg)" "$work/program/gpg.exe"

# Settings.ini for the files in DATA-FOLDER, moved into MOVE-FOLDER.
settings() { # data-folder move-folder
    local count
    count=$(find "$1" -type f | wc -l)
    printf '[General]\r\nFTPServer=127.0.0.1:%s\r\nLogin=bench\r\nHeslo=%s\r\nProxy=0\r\n' \
        "$ftp_port" "$(printf bench-heslo | base64 -w0)"
    printf 'UseLog=1\r\nCestaLog=%s\r\nDeleteLog=0\r\n' "$work/program/Log.log"
    printf 'FilesMoveTo=2\r\nFilesMoveToDir=%s/\r\nPocetSouboru=%s\r\n[Files]\r\n' "$2" "$count"
    find "$1" -type f | sort | awk '{ printf "File%d=%s\r\n", NR - 1, $0 }'
}

# One whole run of COUNT tiny files; prints its figures and leaves its seconds in $seconds.
whole_run() { # count
    rm -rf "$work/program/data" "$work/moved"/* "$work/ftp"/* "$work/program/Log.log"
    mkdir "$work/program/data"
    (cd "$work/program/data" && seq -f 'f%05g.txt' 1 "$1" | xargs -n 1000 touch)
    for file in "$work/program/data"/*; do printf '%s\n' "${file##*/}" >"$file"; done
    settings "$work/program/data" "$work/moved" >"$work/program/Settings.ini"
    local status=0
    env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$work/tmp" /usr/bin/time -v \
        "$work/program/Projekt" /auto 2>"$work/time.txt" || status=$?
    local moved
    moved=$(find "$work/moved" -type f | wc -l)
    local wall
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
    seconds=$(echo "$wall" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
    printf '%6s files: exit %s, %s moved, %7.2f s wall clock, peak memory %s KiB\n' "$1" \
        "$status" "$moved" "$seconds" \
        "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")"
}

echo "== whole unattended runs, tiny files moved within one file system ($runs runs each)"
declare -A best
for count in 10 10000 65535; do
    for _ in $(seq "$runs"); do
        whole_run "$count"
        if [ -z "${best[$count]:-}" ] || awk "BEGIN { exit !($seconds < ${best[$count]}) }"; then
            best[$count]=$seconds
        fi
    done
done
printf 'fastest: 10 files %.2f s, 10,000 files %.2f s, 65,535 files %.2f s\n' \
    "${best[10]}" "${best[10000]}" "${best[65535]}"
awk "BEGIN { printf \"10,000 files take %.2f times as long as 10 files (at most 3 wanted)\\n\", \
    ${best[10000]} / ${best[10]} }"

echo "== 1,000 files of 1 MiB moved across file systems, into $(df --output=fstype "$across" | tail -1) ($runs runs)"
mkdir "$work/megabytes"
for i in $(seq -f '%04g' 1 1000); do
    head -c 1048576 /dev/urandom >"$work/megabytes/m$i.bin"
done
{
    printf '[General]\r\nFTPServer=127.0.0.1:%s\r\nLogin=bench\r\nHeslo=%s\r\nProxy=0\r\n' \
        "$ftp_port" "$(printf bench-heslo | base64 -w0)"
    printf 'UseLog=0\r\nFilesMoveTo=2\r\nFilesMoveToDir=%s/\r\n' "$across"
} >"$work/program/Settings.ini"
# bench_send_run needs a gpg.exe that notes its own time.
write_timed_gpg "$work/program"
TMPDIR="$work/tmp" "$build/bench/bench_send_run" "$work/program" "$runs" "$work/megabytes"/* |
    sed -n -e 's/^\(run [0-9]*\):.*disposal \([0-9.]* s\).*/\1: the move took \2/p' \
        -e 's/^median of \([0-9]*\):.*disposal \([0-9.]* s\).*/median of \1: \2/p'
