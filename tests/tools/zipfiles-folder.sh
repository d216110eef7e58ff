#!/usr/bin/env bash
# zipfiles-folder.sh ZIPFILES: zipfiles -C FOLDER names each entry by its path below FOLDER, with
# "/" between its folders, as a program's folder is packed to be unpacked whole; unzip -t and
# Python's zipfile judge the archive. A path that is absolute or leaves FOLDER is refused with
# its name and status 1, and the others are packed all the same.
set -euo pipefail
zipfiles=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/in/DALOMA/plugins/platforms" "$work/in/DALOMA/translations"
printf 'program' >"$work/in/DALOMA/Projekt.exe"
head -c 200000 /dev/urandom >"$work/in/DALOMA/plugins/platforms/qwindows.dll"
printf 'texts' >"$work/in/DALOMA/translations/qtbase_cs.qm"
printf 'outside' >"$work/outside.txt"

(cd "$work/in" && "$zipfiles" -C . "$work/good.zip" DALOMA/Projekt.exe \
    DALOMA/plugins/platforms/qwindows.dll DALOMA/translations/qtbase_cs.qm)
unzip -t "$work/good.zip"
/usr/bin/python3 - "$work/good.zip" "$work/in" <<'PY'
import os, sys, zipfile
archive, folder = sys.argv[1:]
with zipfile.ZipFile(archive) as zf:
    names = zf.namelist()
    assert names == ['DALOMA/Projekt.exe', 'DALOMA/plugins/platforms/qwindows.dll',
                     'DALOMA/translations/qtbase_cs.qm'], names
    for name in names:
        assert zf.read(name) == open(os.path.join(folder, name), 'rb').read(), name
print('entries named by their paths below the folder:', ', '.join(names))
PY

for refused in ../outside.txt "$work/outside.txt" DALOMA//Projekt.exe ./DALOMA/Projekt.exe \
    DALOMA/../DALOMA/Projekt.exe C:DALOMA/Projekt.exe; do
    status=0
    (cd "$work/in" && "$zipfiles" -C . "$work/refused.zip" "$refused" DALOMA/Projekt.exe) \
        2>"$work/errors" || status=$?
    [ "$status" -eq 1 ] || { echo "$refused: status $status, not 1" >&2; exit 1; }
    grep -qF "$refused: ZipErrArgs" "$work/errors" || { cat "$work/errors" >&2; exit 1; }
    listed=$(/usr/bin/python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).namelist())' \
        "$work/refused.zip")
    [ "$listed" = "['DALOMA/Projekt.exe']" ] || { echo "$refused: the archive holds $listed" >&2; exit 1; }
    echo "refused: $refused"
done
