# shellcheck shell=bash
# Sourced by the scripts that run Windows programs under wine. With WINEPREFIX set: makes that
# prefix once, starts one wine server for the whole script (one that ends between two programs
# races with the next one's start), its background services away from the pipes of the build
# and of ctest, and stops it when the script exits, whatever happened.
export WINEDEBUG=-all
stop_wine() {
    timeout 60 wineserver -k 2>/dev/null || true
}
trap stop_wine EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # Its status says nothing: without 32-bit wine it fails on rundll32 of syswow64 and still
    # makes a whole 64-bit prefix. The prefix's registry tells, once the server has ended.
    mkdir -p "$(dirname "$WINEPREFIX")"
    timeout 300 wineboot -i || true
    timeout 120 wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] || { echo "no wine prefix in $WINEPREFIX" >&2; exit 1; }
fi
# A server left running for this prefix (an interrupted run) refuses a second one: it is used.
wineserver -p || echo "A wine server runs for $WINEPREFIX already; it is used." >&2
timeout 120 wine cmd /c exit 0 </dev/null >/dev/null 2>&1
