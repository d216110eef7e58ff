#!/usr/bin/python3
"""pyftpdlib with one user and the quirks of real servers, chosen on the command line.

usage: pyftpd_quirks.py ADDRESS PORTFILE HOME USER PASSWORD [options]

The server listens on ADDRESS and a free port, which it writes to PORTFILE once it listens. The
password is UTF-8, as Linux servers keep passwords: a client that sends it in another encoding
is refused. Options:

  --perm PERMS         pyftpdlib's permission letters for the user (without "f": no rename)
  --no-size            SIZE is an unknown command
  --no-overwrite       STOR or RNTO onto a name that exists is refused (553)
  --stall-after N      the data connection of a STOR is not read after N bytes ...
  --stall-seconds S    ... for S seconds (then the server reads on: a client that reset the
                       connection meanwhile gets "226 Transfer complete.", as pyftpdlib ends a
                       transfer that the client reset)
  --read-limit BPS     a STOR is read at most BPS bytes a second
  --no-quit-reply      QUIT is never answered
  --tls CERT KEY       explicit TLS (RFC 4217) required on the control and every data connection,
                       with the certificate and key of these files (pyOpenSSL)
  --reset-after N      a STOR's data connection is reset (RST) after N bytes
  --data-tls CERT KEY  the data connections show this certificate instead (with --tls)

Every control line is logged to stderr by pyftpdlib. The server runs until it is killed.
"""
import argparse
import logging
import os
import socket
import struct

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
for name in ("address", "portfile", "home", "user", "password"):
    parser.add_argument(name)
parser.add_argument("--perm", default="elradfmwMT")
parser.add_argument("--no-size", action="store_true")
parser.add_argument("--no-overwrite", action="store_true")
parser.add_argument("--stall-after", type=int)
parser.add_argument("--stall-seconds", type=float, default=3.0)
parser.add_argument("--read-limit", type=int, default=0)
parser.add_argument("--no-quit-reply", action="store_true")
parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
parser.add_argument("--reset-after", type=int)
parser.add_argument("--data-tls", nargs=2, metavar=("CERT", "KEY"))
options = parser.parse_args()

DataBase = (TLS_DTPHandler, ThrottledDTPHandler) if options.tls else (ThrottledDTPHandler,)
HandlerBase = TLS_FTPHandler if options.tls else FTPHandler


def data_context():
    from OpenSSL import SSL
    context = SSL.Context(SSL.TLS_SERVER_METHOD)
    context.use_certificate_chain_file(options.data_tls[0])
    context.use_privatekey_file(options.data_tls[1])
    return context


class Data(*DataBase):
    read_limit = options.read_limit
    stalled = False
    other_context = data_context() if options.data_tls else None

    def secure_connection(self, ssl_context):
        super().secure_connection(self.other_context or ssl_context)

    def handle_read(self):
        super().handle_read()
        if options.reset_after is not None and self.tot_bytes_received >= options.reset_after:
            # Out of the loop first; then a second descriptor of the same socket sets "no
            # linger", and closing both (the first by putting /dev/null in its place, under
            # the TLS object that holds it) resets the connection.
            self.del_channel()
            raw = socket.socket(fileno=os.dup(self.socket.fileno()))
            raw.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            raw.close()
            null = os.open(os.devnull, os.O_RDONLY)
            os.dup2(null, self.socket.fileno())
            os.close(null)
            self.cmd_channel.data_channel = None
            self.cmd_channel.respond("426 Data connection reset by the server.")
            return
        if (options.stall_after is not None and not self.stalled
                and self.tot_bytes_received >= options.stall_after):
            self.stalled = True
            self.del_channel()
            self.ioloop.call_later(options.stall_seconds,
                                   lambda: self.add_channel(events=self.ioloop.READ))

    handle_read_event = handle_read  # the loop calls this name, which DTPHandler binds early


class Handler(HandlerBase):
    dtp_handler = Data
    if options.tls:
        certfile, keyfile = options.tls
        tls_control_required = True
        tls_data_required = True
    if options.no_size:
        proto_cmds = {name: v for name, v in HandlerBase.proto_cmds.items() if name != "SIZE"}

    def ftp_STOR(self, file, mode="w"):
        if options.no_overwrite and self.fs.lexists(file):
            self.respond("553 File exists; overwriting is not allowed.")
            return None
        return super().ftp_STOR(file, mode)

    def ftp_RNTO(self, path):
        if options.no_overwrite and self.fs.lexists(path):
            self._rnfr = None
            self.respond("553 File exists; overwriting is not allowed.")
            return None
        return super().ftp_RNTO(path)

    def ftp_QUIT(self, line):
        if not options.no_quit_reply:
            super().ftp_QUIT(line)


logging.basicConfig(level=logging.INFO)
authorizer = DummyAuthorizer()
# The password came as bytes of the command line: read them as UTF-8 whatever the locale.
authorizer.add_user(options.user, os.fsencode(options.password).decode("utf-8"), options.home,
                    perm=options.perm)
Handler.authorizer = authorizer
server = FTPServer((options.address, 0), Handler)
with open(options.portfile + ".tmp", "w") as portfile:
    portfile.write(str(server.address[1]))
os.rename(options.portfile + ".tmp", options.portfile)
server.serve_forever()
