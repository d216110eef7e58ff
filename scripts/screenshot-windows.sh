#!/usr/bin/env bash
# screenshot-windows.sh [FOLDER]: starts the deployed Windows program (build-windows-gui/deploy,
# made by scripts/test-windows-gui.sh) under wine on an Xvfb display, with a Settings.ini and a
# list of data files with Czech names on drive C:, and saves PNGs of the main window
# (projekt-main.png) and of the configuration dialog (projekt-konfigurace.png) into FOLDER
# (default build-windows-gui/screenshots). Installs Xvfb, xdotool, xwd and netpbm when missing.
# Every wait is bounded; the program and the prefix's server are stopped at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
deploy="$top/build-windows-gui/deploy"
out=$(realpath -m "${1:-$top/build-windows-gui/screenshots}")
[ -f "$deploy/Projekt.exe" ] || { echo "no $deploy/Projekt.exe: run scripts/test-windows-gui.sh first" >&2; exit 1; }

"$top/scripts/lib/install-missing.sh" xvfb xauth xdotool x11-apps netpbm wine wine64 python3

# A prefix of its own, its server started inside the display (not kept from a run without one).
export WINEPREFIX="$top/build-windows-gui/wineprefix-screenshots"
export WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 300 wineboot -i || true # fails without 32-bit wine after making a whole prefix
    timeout 120 wineserver -w
fi
trap 'timeout 60 wineserver -k 2>/dev/null || true' EXIT
export LC_ALL=C.UTF-8 # so that wine hands the names on to Windows as they are

# The program in C:\DALOMA, its data in C:\Data\Účetnictví, as on a workstation.
drive_c="$WINEPREFIX/drive_c"
rm -rf "$drive_c/DALOMA" "$drive_c/Data"
mkdir -p "$drive_c/DALOMA" "$drive_c/Data/Účetnictví" "$drive_c/Data/Archiv odeslaných"
cp -r "$deploy/." "$drive_c/DALOMA/"
for name in "Přehled účtů 2026.csv" "Čtvrtletní závěrka.xlsx" "Faktury přijaté.dbf"; do
    printf 'data\r\n' >"$drive_c/Data/Účetnictví/$name"
done
/usr/bin/python3 - "$drive_c/DALOMA/Settings.ini" <<'PY'
import sys
lines = ['[General]', 'FTPServer=ftp.example.cz:21', 'Login=pobocka', 'Heslo=c2VjcmV0',
         'Proxy=0', 'UseLog=1', 'CestaLog=C:\\DALOMA\\Log.log', 'DeleteLog=0', 'FilesMoveTo=2',
         'FilesMoveToDir=C:\\Data\\Archiv odeslaných\\', 'PocetSouboru=3', '[Files]',
         'File0=C:\\Data\\Účetnictví\\Přehled účtů 2026.csv',
         'File1=C:\\Data\\Účetnictví\\Čtvrtletní závěrka.xlsx',
         'File2=C:\\Data\\Účetnictví\\Faktury přijaté.dbf']
with open(sys.argv[1], 'wb') as f:
    f.write(''.join(line + '\r\n' for line in lines).encode('cp1250'))
PY
mkdir -p "$out"

# Inside the display: the program started, its window found and saved, the dialog opened with
# the "Konfigurace" button and saved, then everything ended.
export out drive_c
timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" bash -euo pipefail -c '
    snap() { xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng >"$out/$2"; }
    # The newest visible window whose name holds $1, within 60 seconds.
    find_window() {
        for _ in $(seq 120); do
            id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) && [ -n "$id" ] &&
                { echo "$id"; return 0; }
            sleep 0.5
        done
        echo "no window named \"$1\" appeared" >&2
        return 1
    }
    cd "$drive_c/DALOMA"
    wine Projekt.exe &
    program=$!
    main=$(find_window "Projekt DALOMA")
    sleep 2 # the first paint
    snap "$main" projekt-main.png
    # The Konfigurace button: the fourth of the column right of the list.
    xdotool mousemove --window "$main" 457 128 click 1
    dialog=$(find_window "Konfigurace")
    sleep 2
    snap "$dialog" projekt-konfigurace.png
    xdotool key --window "$dialog" Escape
    sleep 1
    xdotool windowclose "$main" 2>/dev/null || true
    for _ in $(seq 20); do kill -0 "$program" 2>/dev/null || break; sleep 0.5; done
    kill "$program" 2>/dev/null || true
'
echo "saved: $out/projekt-main.png $out/projekt-konfigurace.png"
