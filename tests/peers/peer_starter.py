#!/usr/bin/python3
"""Starts the test peers (pyftpdlib, the proxy) on this Linux machine for a Windows test program
that runs under wine and cannot start Linux programs itself.

usage: peer_starter.py PORTFILE [IDLE_SECONDS]

Listens on 127.0.0.1 and a free port, which it writes to PORTFILE once it listens. Each
connection starts one process: the client sends one line, tab-separated, in UTF-8:

    LOGPATH <TAB> PROGRAM <TAB> ARGUMENT ...

and the starter runs PROGRAM (a full path) with the arguments, in a process group of its own,
standard input from /dev/null and its output to LOGPATH. A path on wine's drive Z: ("Z:\\tmp\\x",
the Linux root as Windows sees it) is turned into the Linux path, in LOGPATH and in every
argument. The starter answers "started" or "error: reason". After that the client may send
"running?" lines, answered "yes" or "ended N" (N the exit status, 128 + signal), and "stop",
answered "stopped" once the process group has ended (SIGTERM, then SIGKILL after two seconds).
When the client closes the connection, or the starter is stopped (SIGTERM), the group is ended
the same way.

The starter ends by itself after IDLE_SECONDS (default 600) without a connection and without a
running process, so that a test run that is killed leaves nothing behind for long.
"""
import os
import signal
import socket
import subprocess
import sys
import threading
import time

lock = threading.Lock()
processes = set()
last_activity = time.monotonic()


def linux_path(argument):
    if len(argument) >= 3 and argument[0] in "zZ" and argument[1:3] == ":\\":
        return argument[2:].replace("\\", "/")
    return argument


def end_group(process):
    try:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(2)
        except subprocess.TimeoutExpired:
            pass
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def status_of(process):
    code = process.returncode
    return 128 - code if code < 0 else code


def serve(connection):
    global last_activity
    process = None
    try:
        with connection, connection.makefile("rb") as lines:
            request = lines.readline().decode("utf-8").rstrip("\r\n").split("\t")
            if len(request) < 2:
                connection.sendall(b"error: no program named\n")
                return
            log, arguments = linux_path(request[0]), [linux_path(a) for a in request[1:]]
            try:
                with open(log, "wb") as output:
                    process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=output,
                                               stderr=subprocess.STDOUT, start_new_session=True)
            except OSError as error:
                connection.sendall(f"error: {error}\n".encode())
                return
            with lock:
                processes.add(process)
            connection.sendall(b"started\n")
            for line in lines:
                if line.strip() == b"running?":
                    ended = process.poll() is not None
                    answer = f"ended {status_of(process)}" if ended else "yes"
                    connection.sendall(answer.encode() + b"\n")
                elif line.strip() == b"stop":
                    end_group(process)
                    with lock:
                        processes.discard(process)
                    process = None
                    connection.sendall(b"stopped\n")
                    break
    except OSError:
        pass
    finally:
        if process is not None:
            end_group(process)
            with lock:
                processes.discard(process)
        with lock:
            last_activity = time.monotonic()


def main():
    global last_activity
    portfile = sys.argv[1]
    idle_seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 600.0

    def stop(*_):
        with lock:
            running = list(processes)
        for process in running:
            end_group(process)
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    listener.settimeout(1.0)
    with open(portfile + ".new", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(portfile + ".new", portfile)
    while True:
        try:
            connection, _ = listener.accept()
        except socket.timeout:
            with lock:
                idle = not processes and time.monotonic() - last_activity > idle_seconds
            if idle:
                stop()
            continue
        with lock:
            last_activity = time.monotonic()
        connection.settimeout(None)
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


main()
