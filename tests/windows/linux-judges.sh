#!/usr/bin/env bash
# linux-judges.sh --clear FOLDER: makes FOLDER anew and empty, before the tests.
# linux-judges.sh FOLDER: judges what the Windows tests left in FOLDER (one folder per test;
# tests/support/LinuxJudges.h) with the Linux readers, which a Windows program cannot start:
# every *.zip must pass `unzip -t`, `7zz t` and Python's zipfile (testzip); Python's zipfile must
# read every entry of every *.zip.python (CRC-32 checked); every *.deflate must inflate with
# Python's zlib to the bytes of the *.deflate.expected beside it. Fails when a judge
# refuses a file. The tests write only into a folder that --clear made, so that an empty one
# means that none of them left anything (they were not run), not that they wrote elsewhere.
set -uo pipefail
if [ "$1" = --clear ]; then
    rm -rf "$2" && mkdir -p "$2"
    exit
fi
folder=$1
judged=0
failed=0
refuse() {
    echo "REFUSED $1: $2" >&2
    failed=$((failed + 1))
}
while IFS= read -r -d '' archive; do
    judged=$((judged + 1))
    if ! output=$(unzip -t "$archive" 2>&1); then
        refuse "$archive" "unzip -t: $output"
    fi
    if ! output=$(7zz t "$archive" 2>&1); then
        refuse "$archive" "7zz t: $output"
    elif grep -q WARNING <<<"$output" && ! grep -q 'open with offset' <<<"$output"; then
        refuse "$archive" "7zz t warns: $output" # an archive behind a prefix is announced, no fault
    fi
    if ! output=$(/usr/bin/python3 -c 'import sys, zipfile
sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)' "$archive" 2>&1); then
        refuse "$archive" "Python testzip: $output"
    fi
done < <(find "$folder" -type f -name '*.zip' -print0 2>/dev/null)
while IFS= read -r -d '' archive; do
    judged=$((judged + 1))
    if ! output=$(/usr/bin/python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as zf:
    for info in zf.infolist():
        zf.read(info)' "$archive" 2>&1); then
        refuse "$archive" "Python zipfile: $output"
    fi
done < <(find "$folder" -type f -name '*.zip.python' -print0 2>/dev/null)
while IFS= read -r -d '' stream; do
    judged=$((judged + 1))
    if ! output=$(/usr/bin/python3 -c 'import sys, zlib
d = zlib.decompressobj(-15)
data = d.decompress(open(sys.argv[1], "rb").read())
assert d.eof and not d.unused_data, "not one complete stream"
assert data == open(sys.argv[2], "rb").read(), "inflates to other bytes"' \
        "$stream" "$stream.expected" 2>&1); then
        refuse "$stream" "Python zlib: $output"
    fi
done < <(find "$folder" -type f -name '*.deflate' -print0 2>/dev/null)
echo "$judged files judged in $folder, $failed refused"
((failed == 0))
