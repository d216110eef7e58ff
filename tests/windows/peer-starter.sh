#!/usr/bin/env bash
# peer-starter.sh start|stop FOLDER: starts or stops tests/peers/peer_starter.py, which starts
# the Linux peers (pyftpdlib, the proxy) that the Windows tests under wine ask for. Its port is
# in FOLDER/port (the tests read it through SENDER_PEER_STARTER_FILE), its id in FOLDER/pid.
# The start waits at most ten seconds; the stop ends the starter, which ends every peer, and
# waits at most five seconds before it kills it. The starter also ends by itself after ten
# idle minutes, should the stop never come.
set -euo pipefail
action=$1
folder=$2
starter="$(cd "$(dirname "$0")/../peers" && pwd)/peer_starter.py"

stop() {
    [ -f "$folder/pid" ] || return 0
    local pid
    pid=$(cat "$folder/pid")
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$folder/pid" "$folder/port"
}

case $action in
start)
    mkdir -p "$folder"
    stop # one left from a run that was killed
    /usr/bin/python3 "$starter" "$folder/port" 600 </dev/null >"$folder/starter.log" 2>&1 &
    echo $! >"$folder/pid"
    for _ in $(seq 100); do
        if [ -s "$folder/port" ]; then
            echo "peer starter on 127.0.0.1:$(cat "$folder/port")"
            exit 0
        fi
        sleep 0.1
    done
    cat "$folder/starter.log" >&2
    stop
    echo "the peer starter did not start within 10 s" >&2
    exit 1
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop FOLDER" >&2
    exit 2
    ;;
esac
