# shellcheck shell=bash
# Sourced by the scripts that need a real FTP server: pyftpdlib on 127.0.0.1 and a free port.
#
# start_local_ftp_server FOLDER USER PASSWORD LOG
#   serves FOLDER (writable) to USER with PASSWORD and writes its output to LOG; sets
#   ftp_port and server_pid. The caller stops it (kill "$server_pid") in its cleanup.
#   Fails when the server does not answer within five seconds.
start_local_ftp_server() {
    ftp_port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    /usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$ftp_port" -w -d "$1" -u "$2" -P "$3" >"$4" 2>&1 &
    server_pid=$!
    for _ in $(seq 50); do
        if /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1', $ftp_port), 1)" 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    echo "The FTP server did not start on 127.0.0.1:$ftp_port; its output:" >&2
    cat "$4" >&2
    return 1
}

# stop_local_ftp_server: stops the server that start_local_ftp_server started, if any.
stop_local_ftp_server() {
    if [ -n "${server_pid:-}" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=
    fi
}
