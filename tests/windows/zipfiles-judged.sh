#!/usr/bin/env bash
# zipfiles-judged.sh ZIPFILES_EXE: the Windows zipfiles.exe, run under wine, packs a few files,
# one with a Czech name (it reaches the program through the UTF-16 command line); the Linux
# readers judge its archive from this side: `unzip -t` tests it and Python's zipfile reads every
# entry back byte for byte under its Windows-1250 name. WINEPREFIX is the caller's.
set -euo pipefail
zipfiles=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/in"
printf 'Řádek jedna\r\nŘádek dva\r\n' >"$work/in/text.txt"
head -c 3000000 /dev/urandom >"$work/in/random.bin"
yes 'the same line again and again' | head -c 2000000 >"$work/in/repeated.txt" || true
: >"$work/in/empty.dat"
printf 'číslo;částka\r\n1;100\r\n' >"$work/in/Účty.csv"

export LC_ALL=C.UTF-8 # so that wine hands the names on to Windows as they are
windows() { winepath -w "$1" 2>/dev/null; }
timeout 300 wine "$zipfiles" "$(windows "$work/out.zip")" \
    "$(windows "$work/in/text.txt")" "$(windows "$work/in/random.bin")" \
    "$(windows "$work/in/repeated.txt")" "$(windows "$work/in/empty.dat")" \
    "$(windows "$work/in/Účty.csv")"

unzip -t "$work/out.zip"
/usr/bin/python3 - "$work/out.zip" "$work/in" <<'PY'
import os, sys, zipfile
archive, folder = sys.argv[1], sys.argv[2]
def windows1250(info):
    return info.filename.encode('cp437').decode('cp1250')
with zipfile.ZipFile(archive) as zf:
    entries = {windows1250(info): info for info in zf.infolist()}
    names = sorted(entries)
    expected = sorted(os.listdir(folder))
    assert names == expected, (names, expected)
    for name in names:
        with open(os.path.join(folder, name), 'rb') as f:
            assert zf.read(entries[name]) == f.read(), name
print('zipfile reads every entry back whole:', ', '.join(names))
PY
