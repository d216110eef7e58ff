#!/usr/bin/python3
"""An FTP proxy of the OPEN style, for tests only.

usage: open_proxy.py LISTEN_ADDRESS PORTFILE [USER PASSWORD]

A client connects to LISTEN_ADDRESS (a free port; the port is written to PORTFILE once the proxy
listens), reads the proxy's greeting, logs in at the proxy with USER and PASSWORD when they are
given, and names the server with "OPEN host", "OPEN host:port" or "OPEN [v6-address]:port". The
proxy connects there, answers OPEN with the server's greeting and relays the control connection
from then on, command by command and reply by reply.

Passive replies are rewritten: the proxy asks the server with PASV (IPv4 server) or EPSV (IPv6
server), listens on a port of its own on the client's side and answers the client in the form the
client asked for (227 or 229) with that port. The first connection to it is relayed to the
server's data port, both ways, and a half-close on one side is passed on to the other, so that a
client that shuts down its sending side ends the upload on the server exactly as without the
proxy. Like the client under test, the proxy ignores the address inside the server's 227 reply
and uses the server's own address.

AUTH is refused by the proxy itself (534): it reads the commands, so it cannot relay TLS.

Every control line is logged to stderr, passwords masked. Every wait is bounded; the proxy runs
until it is killed.
"""
import ipaddress
import re
import socket
import sys
import threading

TIMEOUT = 30


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


def masked(line):
    return "PASS ****" if line[:5].upper() == "PASS " else line


class Lines:
    """Reads CR LF (or LF) terminated lines from a socket."""

    def __init__(self, sock):
        self.sock, self.buffer = sock, b""

    def line(self):
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(4096)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.rstrip(b"\r").decode("latin-1")

    def reply(self):
        """One whole reply (RFC 959 section 4.2) as a list of lines, or None at the end."""
        first = self.line()
        if first is None:
            return None
        lines = [first]
        if len(first) >= 4 and first[3] == "-":
            while True:
                line = self.line()
                if line is None:
                    return None
                lines.append(line)
                if line[:3] == first[:3] and line[3:4] in ("", " "):
                    break
        return lines


def send_line(sock, text):
    sock.sendall((text + "\r\n").encode("latin-1"))


def split_target(text):
    """'host', 'host:port', '[v6]:port' or, as lftp writes it, 'v6:port' -> (host, port)."""
    m = re.fullmatch(r"\[([^\]]+)\](?::(\d+))?", text)
    if m:
        return m.group(1), int(m.group(2) or 21)
    if text.count(":") == 1:
        host, port = text.split(":")
        return host, int(port)
    if text.count(":") > 1:
        try:
            ipaddress.IPv6Address(text)
        except ValueError:
            host, port = text.rsplit(":", 1)
            return host, int(port)
    return text, 21


def pump(source, target):
    """Copies bytes until the source ends, then half-closes the target."""
    try:
        while True:
            chunk = source.recv(65536)
            if not chunk:
                break
            target.sendall(chunk)
    except OSError:
        pass
    try:
        target.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def relay_data(listener, server_address):
    try:
        listener.settimeout(TIMEOUT)
        client, _ = listener.accept()
        client.settimeout(None)
    except OSError as e:
        log("data: no client connection:", e)
        return
    finally:
        listener.close()
    try:
        server = socket.create_connection(server_address, timeout=TIMEOUT)
        server.settimeout(None)
    except OSError as e:
        log("data: cannot reach the server's data port:", e)
        client.close()
        return
    back = threading.Thread(target=pump, args=(server, client), daemon=True)
    back.start()
    pump(client, server)
    back.join(TIMEOUT)
    client.close()
    server.close()


class Session:
    def __init__(self, client, user, password):
        self.client, self.user, self.password = client, user, password
        self.client_lines = Lines(client)
        self.server = None
        self.wanted_form = None  # "PASV" or "EPSV": what the client asked for

    def run(self):
        try:
            send_line(self.client, "220 OPEN proxy ready.")
            if self.login() and self.open():
                self.relay()
        except OSError as e:
            log("session ended:", e)
        finally:
            for s in (self.client, self.server):
                if s:
                    s.close()

    def login(self):
        if self.user is None:
            return True
        line = self.client_lines.line()
        if line is None or line[:5].upper() != "USER ":
            send_line(self.client, "530 Log in at the proxy first.")
            return False
        log("client:", line)
        given_user = line[5:]
        send_line(self.client, "331 Proxy password required.")
        line = self.client_lines.line()
        log("client:", masked(line or ""))
        if line is None or line[:5].upper() != "PASS " or (given_user, line[5:]) != (
            self.user,
            self.password,
        ):
            send_line(self.client, "530 Proxy login incorrect.")
            return False
        send_line(self.client, "230 Proxy login ok.")
        return True

    def open(self):
        line = self.client_lines.line()
        log("client:", masked(line or ""))
        if line is None or line[:5].upper() != "OPEN ":
            send_line(self.client, "530 Name the server with OPEN first.")
            return False
        host, port = split_target(line[5:].strip())
        try:
            self.server = socket.create_connection((host, port), timeout=TIMEOUT)
        except OSError as e:
            send_line(self.client, "421 Cannot reach %s: %s" % (line[5:].strip(), e))
            return False
        self.server_lines = Lines(self.server)
        greeting = self.server_lines.reply()
        if greeting is None:
            send_line(self.client, "421 The server closed the connection.")
            return False
        for reply_line in greeting:
            send_line(self.client, reply_line)
        self.server.settimeout(None)
        return True

    def relay(self):
        back = threading.Thread(target=self.replies, daemon=True)
        back.start()
        while True:
            line = self.client_lines.line()
            if line is None:
                break
            log("client:", masked(line))
            verb = line.split(" ", 1)[0].upper()
            if verb == "AUTH":
                # A proxy that reads the commands cannot relay TLS (RFC 4217): it refuses.
                send_line(self.client, "534 The proxy cannot relay TLS.")
                continue
            if verb in ("PASV", "EPSV"):
                self.wanted_form = verb
                line = "EPSV" if self.server.family == socket.AF_INET6 else "PASV"
            send_line(self.server, line)
        try:
            self.server.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        back.join(TIMEOUT)

    def replies(self):
        try:
            while True:
                reply = self.server_lines.reply()
                if reply is None:
                    break
                code = reply[-1][:3]
                if code in ("227", "229") and self.wanted_form:
                    reply = [self.passive(reply, code)]
                for reply_line in reply:
                    log("server:", reply_line)
                    send_line(self.client, reply_line)
        except OSError:
            pass
        try:
            self.client.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def passive(self, reply, code):
        text = " ".join(reply)
        if code == "227":
            m = re.search(r"(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)", text)
            server_port = int(m.group(5)) * 256 + int(m.group(6))
        else:
            m = re.search(r"\((.)\1\1(\d+)\1\)", text)
            server_port = int(m.group(2))
        server_address = (self.server.getpeername()[0], server_port)
        own_address = self.client.getsockname()[0]
        listener = socket.socket(self.client.family, socket.SOCK_STREAM)
        listener.bind((own_address, 0))
        listener.listen(1)
        own_port = listener.getsockname()[1]
        threading.Thread(target=relay_data, args=(listener, server_address), daemon=True).start()
        form, self.wanted_form = self.wanted_form, None
        if form == "PASV":
            numbers = own_address.split(".") + [str(own_port // 256), str(own_port % 256)]
            return "227 Entering Passive Mode (%s)." % ",".join(numbers)
        return "229 Entering Extended Passive Mode (|||%d|)" % own_port


def main():
    address, portfile = sys.argv[1], sys.argv[2]
    user, password = (sys.argv[3], sys.argv[4]) if len(sys.argv) > 4 else (None, None)
    family = socket.AF_INET6 if ":" in address else socket.AF_INET
    listener = socket.socket(family, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((address, 0))
    listener.listen(8)
    with open(portfile + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    __import__("os").rename(portfile + ".tmp", portfile)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=Session(client, user, password).run, daemon=True).start()


if __name__ == "__main__":
    main()
