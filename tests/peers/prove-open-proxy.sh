#!/bin/bash
# Proves the OPEN-style test proxy against a real client before the tests trust it: lftp
# uploads a file through open_proxy.py to pyftpdlib, over IPv4 and IPv6, with and without the
# proxy's own log-in, and the file on the server must equal the original byte for byte. The
# proxy's log must show the conversation going through it (OPEN, STOR, a rewritten passive
# reply). Every process is stopped by its PID on the way out; every wait is bounded.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
work=$(mktemp -d /tmp/sender-proxy-proof.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Waits up to ten seconds for a non-empty result of the command.
await() {
    local value
    for _ in $(seq 100); do
        value=$("$@" 2>/dev/null || true)
        if [ -n "$value" ]; then
            echo "$value"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

head -c 3000001 /dev/urandom >"$work/upload.bin"

prove() { # address proxy-user proxy-password (empty: no proxy log-in)
    local address=$1 proxy_user=$2 proxy_password=$3
    local case_dir="$work/case-$address-${proxy_user:-nologin}"
    mkdir -p "$case_dir/home"
    "$python" -m pyftpdlib -i "$address" -p 0 -w -d "$case_dir/home" -u tester -P secret \
        2>"$case_dir/server.log" &
    pids+=($!)
    local server_port proxy_port host
    server_port=$(await sed -n 's/.*starting FTP server on .*:\([0-9]*\), pid.*/\1/p' "$case_dir/server.log")
    if [ -n "$proxy_user" ]; then
        "$python" "$here/open_proxy.py" "$address" "$case_dir/proxy-port" "$proxy_user" "$proxy_password" \
            2>"$case_dir/proxy.log" &
    else
        "$python" "$here/open_proxy.py" "$address" "$case_dir/proxy-port" 2>"$case_dir/proxy.log" &
    fi
    pids+=($!)
    proxy_port=$(await cat "$case_dir/proxy-port")
    host=$address
    [[ $address == *:* ]] && host="[$address]"
    local credentials=""
    [ -n "$proxy_user" ] && credentials="$proxy_user:$proxy_password@"
    timeout 60 lftp -c "set ftp:proxy ftp://$credentials$host:$proxy_port;
        set ftp:proxy-auth-type open; set net:max-retries 1; set net:timeout 20;
        set ftp:ssl-allow no;
        open -u tester,secret ftp://$host:$server_port; put $work/upload.bin -o upload.bin" \
        >"$case_dir/lftp.log" 2>&1
    cmp "$work/upload.bin" "$case_dir/home/upload.bin"
    grep -q "^client: OPEN " "$case_dir/proxy.log"
    grep -q "^client: STOR upload.bin" "$case_dir/proxy.log"
    # The proxy's own wording (pyftpdlib writes "passive mode" in lower case): lftp was sent to
    # the proxy's data port, so the file went through the proxy.
    grep -Eq "^server: (229 Entering Extended Passive Mode|227 Entering Passive Mode)" \
        "$case_dir/proxy.log"
    if [ -n "$proxy_user" ]; then
        grep -q "^client: USER $proxy_user" "$case_dir/proxy.log"
    fi
    echo "lftp through the proxy on $address (proxy log-in: ${proxy_user:-none}): identical"
}

prove 127.0.0.1 "" ""
prove 127.0.0.1 gate gate-pw
prove ::1 "" ""
prove ::1 gate gate-pw
