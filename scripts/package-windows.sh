#!/usr/bin/env bash
# package-windows.sh [ARCHIVE]: packs the deployed Windows program (build-windows-gui/deploy, made
# by scripts/test-windows-gui.sh) with README-Windows.txt into one zip archive, written by our
# own zipfiles (the Linux build's, built here when missing), default
# build-windows-gui/daloma-windows.zip. Its entries are the folder DALOMA\ as it is unpacked.
# Then `unzip -t` tests the archive and its listing is printed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
deploy="$top/build-windows-gui/deploy"
archive=$(realpath -m "${1:-$top/build-windows-gui/daloma-windows.zip}")
[ -f "$deploy/Projekt.exe" ] || { echo "no $deploy/Projekt.exe: run scripts/test-windows-gui.sh first" >&2; exit 1; }

# zipfiles needs no Qt and no GoogleTest: a build of the tool alone.
tool_build="$top/build-windows-gui/zipfiles-linux"
cmake -S "$top" -B "$tool_build" -DSENDER_WITH_GUI=OFF -DBUILD_TESTING=OFF -DSENDER_WERROR=ON \
    >/dev/null
cmake --build "$tool_build" -j"$(nproc)" --target zipfiles >/dev/null

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/DALOMA"
cp -r "$deploy/." "$stage/DALOMA/"
# The README in UTF-8 with its byte order mark and Windows' line ends, so that Notepad of any
# Windows version shows its Czech letters and its lines.
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$top/packaging/windows/README-Windows.txt"; } \
    >"$stage/DALOMA/README-Windows.txt"

rm -f "$archive"
(cd "$stage" && find DALOMA -type f | LC_ALL=C sort |
    xargs -d '\n' "$tool_build/tools/zipfiles/zipfiles" -C . "$archive")
unzip -t "$archive"
unzip -l "$archive"
echo "$archive: $(stat -c %s "$archive") bytes"
