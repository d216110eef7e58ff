#!/usr/bin/env bash
# Times a whole send run on the benchmark files (about 72 MiB in 3 files, made by
# make-bench-corpus.sh into CORPUS-FOLDER unless they are there) against a local FTP server
# (pyftpdlib on 127.0.0.1), split by stage: packing, encryption by gpg, the fixed pause, the
# upload with its verification, and the move of the sources into a dated folder. Then it runs the
# real program with /auto under /usr/bin/time on the same files and on one small file, for the
# wall-clock time of the whole program and its peak memory. Both are done twice: with the
# temporary name on the server (the default) and with DocasnyNazev=0, which stores under the final
# name directly. The real gpg encrypts for the demo key in a GNUPGHOME of its own.
#   scripts/bench-send-run.sh [CORPUS-FOLDER [RUNS]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/lib/local-ftp-server.sh"
. "$top/scripts/lib/demo-key.sh"
. "$top/scripts/lib/timed-gpg.sh"
corpus=${1:-$top/build/bench-corpus}
runs=${2:-3}
build="$top/build"

if [ ! -f "$corpus/mixed.bin" ]; then
    "$top/scripts/make-bench-corpus.sh" "$corpus" >/dev/null
fi
cmake -S "$top" -B "$build" >/dev/null
cmake --build "$build" --target bench_send_run Projekt -j2 >/dev/null

work=$(mktemp -d /tmp/bench-send-run-XXXXXX)
export GNUPGHOME="$work/gnupg"
cleanup() {
    stop_local_ftp_server
    gpgconf --kill all 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$GNUPGHOME"
mkdir "$work/program" "$work/tmp" "$work/ftp" "$work/moved"
trust_demo_key "$top" "$GNUPGHOME"

start_local_ftp_server "$work/ftp" bench bench-heslo "$work/ftp-server.log"
port=$ftp_port

# gpg.exe: the system's gpg behind a wrapper that notes how long gpg itself took.
write_timed_gpg "$work/program"

# Settings.ini for the files in $work/program/data (the benchmark writes the list itself), with
# DocasnyNazev=$temporary_name.
temporary_name=1
settings() {
    printf '[General]\r\nFTPServer=127.0.0.1:%s\r\nLogin=bench\r\nHeslo=%s\r\nProxy=0\r\n' \
        "$port" "$(printf bench-heslo | base64 -w0)"
    printf 'DocasnyNazev=%s\r\n' "$temporary_name"
    printf 'UseLog=1\r\nCestaLog=%s\r\nDeleteLog=0\r\n' "$work/program/Log.log"
    printf 'FilesMoveTo=2\r\nFilesMoveToDir=%s/\r\n' "$work/moved"
    printf 'PocetSouboru=%s\r\n[Files]\r\n' "$#"
    local i=0
    for file in "$@"; do
        printf 'File%s=%s\r\n' "$i" "$file"
        i=$((i + 1))
    done
}

files=("$corpus/text.bin" "$corpus/binary.bin" "$corpus/mixed.bin")
echo "files: $(du -cb "${files[@]}" | tail -1 | cut -f1) bytes in ${#files[@]} files"
for temporary_name in 1 0; do
    settings >"$work/program/Settings.ini"
    echo "== the stages, in one process (bench_send_run), DocasnyNazev=$temporary_name"
    TMPDIR="$work/tmp" "$build/bench/bench_send_run" "$work/program" "$runs" "${files[@]}"
done

# The whole program, as a scheduler starts it.
cp "$build/src/Projekt" "$work/program/Projekt"
whole_run() { # label file...
    local label=$1
    shift
    rm -rf "$work/program/data"
    mkdir "$work/program/data"
    local copies=()
    for file in "$@"; do
        cp "$file" "$work/program/data/"
        copies+=("$work/program/data/$(basename "$file")")
    done
    settings "${copies[@]}" >"$work/program/Settings.ini"
    local status=0
    env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$work/tmp" /usr/bin/time -v \
        "$work/program/Projekt" /auto 2>"$work/time.txt" || status=$?
    printf '%-28s exit %s, %s s wall clock, peak memory %s KiB\n' "$label" "$status" \
        "$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")" \
        "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")"
}
head -c 1048576 "$corpus/mixed.bin" >"$work/small.bin"
for temporary_name in 1 0; do
    echo "== the whole program with /auto (/usr/bin/time -v), DocasnyNazev=$temporary_name"
    whole_run "1 file of 1 MiB:" "$work/small.bin"
    whole_run "the ${#files[@]} benchmark files:" "${files[@]}"
done
