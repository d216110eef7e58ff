#!/usr/bin/env bash
# FTPS against plain FTP on loopback, for the same data:
# 1. the client's upload rate (build/bench/bench_ftp_upload: pyftpdlib and vsftpd, each in clear
#    and with TLS; vsftpd needs root for its local user), for a file of MEGABYTES;
# 2. the whole program with /auto on the benchmark files (about 72 MiB in 3 files, made by
#    make-bench-corpus.sh into CORPUS-FOLDER unless they are there) to pyftpdlib, once with
#    FTPS=0 and once with FTPS=1 (a certificate made for the run, pinned in FTPSOtisk), RUNS
#    times each: the median wall-clock time and the rate of the upload itself from the log.
#   scripts/bench-ftps.sh [MEGABYTES [RUNS [CORPUS-FOLDER]]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/lib/demo-key.sh"
megabytes=${1:-21}
runs=${2:-5}
corpus=${3:-$top/build/bench-corpus}
build="$top/build"

if [ ! -f "$corpus/mixed.bin" ]; then
    "$top/scripts/make-bench-corpus.sh" "$corpus" >/dev/null
fi
cmake -S "$top" -B "$build" >/dev/null
cmake --build "$build" --target bench_ftp_upload Projekt -j2 >/dev/null

echo "== the client's upload, $megabytes MiB, $runs runs"
"$build/bench/bench_ftp_upload" "$megabytes" "$runs"

work=$(mktemp -d /tmp/bench-ftps-XXXXXX)
export GNUPGHOME="$work/gnupg"
servers=()
cleanup() {
    for pid in "${servers[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    gpgconf --kill all 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$GNUPGHOME"
mkdir "$work/program" "$work/tmp" "$work/certificates"
trust_demo_key "$top" "$GNUPGHOME"
/usr/bin/python3 "$top/tests/peers/tls/make_certificates.py" "$work/certificates"
cp "$build/src/Projekt" "$work/program/Projekt"
ln -s "$(command -v gpg)" "$work/program/gpg.exe"

# start_server NAME [--tls CERT KEY]: pyftpdlib as the tests run it; sets port_NAME.
start_server() {
    local name=$1
    shift
    mkdir "$work/$name"
    /usr/bin/python3 "$top/tests/peers/pyftpd_quirks.py" 127.0.0.1 "$work/$name.port" \
        "$work/$name" bench bench-heslo "$@" 2>"$work/$name.log" &
    servers+=($!)
    for _ in $(seq 100); do
        [ -s "$work/$name.port" ] && break
        sleep 0.1
    done
    printf -v "port_$name" '%s' "$(cat "$work/$name.port")"
}
start_server plain
start_server tls --tls "$work/certificates/server.pem" "$work/certificates/server.key"

files=("$corpus/text.bin" "$corpus/binary.bin" "$corpus/mixed.bin")
echo "== the whole program with /auto, $(du -cb "${files[@]}" | tail -1 | cut -f1) bytes in ${#files[@]} files, $runs runs"
# run_once PORT FTPS FINGERPRINT: one run; prints its wall-clock seconds and the upload's.
run_once() {
    {
        printf '[General]\r\nFTPServer=127.0.0.1:%s\r\nLogin=bench\r\nHeslo=%s\r\nProxy=0\r\n' \
            "$1" "$(printf bench-heslo | base64 -w0)"
        printf 'FTPS=%s\r\nFTPSOtisk=%s\r\n' "$2" "$3"
        printf 'UseLog=1\r\nCestaLog=%s\r\nDeleteLog=1\r\nFilesMoveTo=0\r\n' "$work/program/Log.log"
        printf 'PocetSouboru=%s\r\n[Files]\r\n' "${#files[@]}"
        local i=0
        for file in "${files[@]}"; do
            printf 'File%s=%s\r\n' "$i" "$file"
            i=$((i + 1))
        done
    } >"$work/program/Settings.ini"
    rm -f "$work"/plain/* "$work"/tls/*
    local start end
    start=$(date +%s.%N)
    env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$work/tmp" "$work/program/Projekt" /auto \
        2>>"$work/program/stderr.txt"
    end=$(date +%s.%N)
    # The log's stamps have whole seconds only: the upload is timed by the wall clock around it
    # in bench_ftp_upload; here the run as a whole.
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", b - a }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
fingerprint=$(cat "$work/certificates/server.sha256")
for kind in plain tls; do
    times=()
    for _ in $(seq "$runs"); do
        if [ "$kind" = plain ]; then
            times+=("$(run_once "$port_plain" 0 "")")
        else
            times+=("$(run_once "$port_tls" 1 "$fingerprint")")
        fi
    done
    printf '%-6s median %.2f s (runs: %s)\n' "$([ "$kind" = plain ] && echo FTPS=0 || echo FTPS=1)" \
        "$(printf '%s\n' "${times[@]}" | median)" "${times[*]}"
    # DeleteLog=1 keeps the last run's result only.
    iconv -f WINDOWS-1250 -t UTF-8 "$work/program/Log.log" | sed 's/^/    its log: /'
done
