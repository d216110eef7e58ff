#!/usr/bin/env bash
# projekt-deployed.sh DEPLOY_FOLDER: the Windows program's folder holds exactly the DLLs that its
# programs and its Qt plugins load, other than Windows' own (those that wine's system folder has,
# and the API sets, which the loader resolves): none missing, none extra. Qt finds its plugins and Czech texts there through qt.conf.
# WINEPREFIX is the caller's.
set -euo pipefail
deploy=$1
system32="$WINEPREFIX/drive_c/windows/system32"
[ -d "$system32" ] || { echo "no wine prefix at $WINEPREFIX" >&2; exit 1; }

imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p'; }
lower() { tr '[:upper:]' '[:lower:]'; }

declare -A shipped=() reached=() system=()
while IFS= read -r dll; do
    system[$dll]=1
done < <(ls "$system32" | lower)
while IFS= read -r dll; do
    shipped[$(basename "$dll" | lower)]=$dll
done < <(find "$deploy" -maxdepth 1 -iname '*.dll')

queue=("$deploy/Projekt.exe" "$deploy/ProjektAuto.exe")
while IFS= read -r plugin; do queue+=("$plugin"); done < <(find "$deploy/plugins" -iname '*.dll')
problems=0
while ((${#queue[@]})); do
    module=${queue[0]}
    queue=("${queue[@]:1}")
    for name in $(imports "$module" | lower); do
        if [ -n "${shipped[$name]:-}" ]; then
            if [ -z "${reached[$name]:-}" ]; then
                reached[$name]=1
                queue+=("${shipped[$name]}")
            fi
        elif [ -z "${system[$name]:-}" ] && [[ $name != api-ms-win-* ]]; then
            echo "missing: $name, which $(basename "$module") loads" >&2
            problems=1
        fi
    done
done
for name in "${!shipped[@]}"; do
    [ -n "${reached[$name]:-}" ] || { echo "extra: $name, which nothing loads" >&2; problems=1; }
done
for needed in plugins/platforms/qwindows.dll translations/qtbase_cs.qm qt.conf; do
    [ -f "$deploy/$needed" ] || { echo "missing: $needed" >&2; problems=1; }
done
grep -qx 'Prefix = \.' "$deploy/qt.conf" || { echo "qt.conf does not point Qt at the folder" >&2; problems=1; }
((problems == 0)) || exit 1
echo "the folder holds exactly what its programs load: $(printf '%s ' "${!shipped[@]}")"
