#!/usr/bin/python3
"""Loopback FTP server standing in for a smart scale's FTP server in the tests.

    ftp-fixture.py <root> <portfile> <journal> [<address>=<behaviour> ...]

Serves <root> (which gets the folders ADPics, PLUPics, runtime and logs) on 127.0.0.1, on a port
the kernel chooses; the port is written to <portfile> once the server listens. Names on the wire
are GBK bytes, as a scale's (stored on the server's disk as UTF-8 names), passive mode, MLSD.

Accounts (the password is always "wzplrak"; a wrong password is refused with 530):
    kvscale     behaves like a healthy scale
    mute        logs in, then never answers a command after PASS: every client time-out
    drop        closes the data connection after the first 4 KB of every RETR and STOR
    nocwd       answers 550 to every CWD
    stall       behaves like kvscale, except that the first STOR of each name containing "stall"
                gets no answer (a data connection that stalls: the client times out)
Every successful login is appended to <journal> as "LOGIN <user>", so tests can count attempts;
every STOR of the account stall as "STOR stall <name>". Every STOR is also journaled with the
bytes of its name as they came over the wire, in hexadecimal: "STORBYTES <address> <hex>" (the
address 127.0.0.1 when the server stands in for one scale).

With <address>=<behaviour> pairs (127.0.0.2=kvscale 127.0.0.3=mute ...) the server stands in for
several scales instead: it listens on each of these loopback addresses, all on one port (the
scales share one FTP port setting), each with its own root <root>/<address> and the behaviour of
the account of that name whatever user logs in. An address not listed has no listener, like a
scale that is switched off. Logins are journaled as "LOGIN <user> <address>", every STOR as
"STOR <address> <name>".
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import ThreadedFTPServer

FOLDERS = ("ADPics", "PLUPics", "runtime", "logs")
PASSWORD = "wzplrak"
DROP_AFTER = 4096


class FaultyDTPHandler(DTPHandler):
    """Data channel that breaks off a transfer for the account "drop"."""

    def __init__(self, sock, cmd_channel):
        super().__init__(sock, cmd_channel)
        self._moved = 0

    def _dropping(self):
        return self.cmd_channel.mode() == "drop"

    def _drop(self):
        # close() replies on the control connection with _resp, once.
        self._resp = ("426 Connection closed; transfer aborted.", logging.getLogger().debug)
        self.close()

    def handle_read(self):
        # Upload: once some data came in, close the data connection before the end of the file.
        before = self.tot_bytes_received
        super().handle_read()
        self._moved += self.tot_bytes_received - before
        if self._dropping() and self._moved >= DROP_AFTER and not self.transfer_finished \
                and not self._closed:
            self._drop()

    handle_read_event = handle_read

    def send(self, data):
        if self._dropping():
            if self._moved >= DROP_AFTER:
                self._drop()
                return 0
            data = data[: DROP_AFTER - self._moved]
        sent = super().send(data)
        self._moved += sent or 0
        return sent


class ScaleFS(AbstractedFS):
    """Listings with the names in GBK, as a scale sends them."""

    def format_mlsx(self, *args, **kwargs):
        for line in super().format_mlsx(*args, **kwargs):
            yield line.decode("utf8").encode("gbk", "replace")

    def format_list(self, *args, **kwargs):
        for line in super().format_list(*args, **kwargs):
            yield line.decode("utf8").encode("gbk", "replace")


class ScaleHandler(FTPHandler):
    dtp_handler = FaultyDTPHandler
    abstracted_fs = ScaleFS
    banner = "smart scale test server ready."
    journal = None
    stalled = set()
    behaviour = None  # set per address when standing in for several scales
    address = None

    def mode(self):
        return self.behaviour or self.username

    def decode(self, data):
        # Commands come in GBK; the raw bytes of the last one are kept for the journal.
        self._raw_line = data
        return data.decode("gbk", self.unicode_errors)

    def on_login(self, username):
        with open(self.journal, "a", encoding="utf-8") as f:
            if self.address:
                f.write("LOGIN %s %s\n" % (username, self.address))
            else:
                f.write("LOGIN %s\n" % username)

    def pre_process_command(self, line, cmd, arg):
        if self.mode() == "mute" and self.authenticated and cmd not in ("QUIT",):
            return  # swallow the command: the client waits for a reply that never comes
        if self.mode() == "nocwd" and self.authenticated and cmd in ("CWD", "XCWD"):
            self.respond("550 No such directory.")
            return
        if self.mode() == "stall" and self.authenticated and cmd == "STOR":
            with open(self.journal, "a", encoding="utf-8") as f:
                f.write("STOR stall %s\n" % arg)
            if "stall" in arg and arg not in ScaleHandler.stalled:
                ScaleHandler.stalled.add(arg)
                return
        if self.address and self.authenticated and cmd == "STOR":
            with open(self.journal, "a", encoding="utf-8") as f:
                f.write("STOR %s %s\n" % (self.address, arg))
        if self.authenticated and cmd == "STOR":
            raw = getattr(self, "_raw_line", b"")
            with open(self.journal, "a", encoding="utf-8") as f:
                f.write("STORBYTES %s %s\n" % (self.address or "127.0.0.1", raw[5:].hex()))
        super().pre_process_command(line, cmd, arg)


def write_port(portfile, port):
    tmp = portfile + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d\n" % port)
    os.replace(tmp, portfile)


def serve_scales(root, portfile, journal, pairs):
    """One server per address, all on the port the first one gets from the kernel."""
    servers = []
    port = 0
    loop = IOLoop()
    for pair in pairs:
        address, behaviour = pair.split("=", 1)
        home = os.path.join(root, address)
        for name in FOLDERS:
            os.makedirs(os.path.join(home, name), exist_ok=True)
        authorizer = DummyAuthorizer()
        for user in ("kvscale", "mute", "drop", "nocwd", "stall"):
            authorizer.add_user(user, PASSWORD, home, perm="elradfmwMT")
        handler = type("ScaleHandler_" + address.replace(".", "_"), (ScaleHandler,), {
            "authorizer": authorizer, "journal": journal, "behaviour": behaviour,
            "address": address, "passive_ports": None, "use_sendfile": False,
            "auth_failed_timeout": 0.1, "permit_foreign_addresses": False,
            "stalled": set()})
        server = ThreadedFTPServer((address, port), handler, ioloop=loop)
        server.max_cons = 256
        port = server.socket.getsockname()[1]
        servers.append(server)
    write_port(portfile, port)
    # All acceptors share one I/O loop (each connection still gets its own thread): pyftpdlib's
    # loop is one per thread, and two servers polling it from two threads mix their replies.
    servers[0].serve_forever(handle_exit=True)


def main():
    root, portfile, journal = sys.argv[1:4]
    if len(sys.argv) > 4:
        serve_scales(root, portfile, journal, sys.argv[4:])
        return
    for name in FOLDERS:
        os.makedirs(os.path.join(root, name), exist_ok=True)
    authorizer = DummyAuthorizer()
    for user in ("kvscale", "mute", "drop", "nocwd", "stall"):
        authorizer.add_user(user, PASSWORD, root, perm="elradfmwMT")
    ScaleHandler.authorizer = authorizer
    ScaleHandler.journal = journal
    ScaleHandler.passive_ports = None
    ScaleHandler.use_sendfile = False  # the "drop" account needs every RETR block through send()
    ScaleHandler.auth_failed_timeout = 0.1  # a scale refuses a login at once
    ScaleHandler.permit_foreign_addresses = False
    server = ThreadedFTPServer(("127.0.0.1", 0), ScaleHandler)
    server.max_cons = 256
    write_port(portfile, server.socket.getsockname()[1])
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    logging.basicConfig(level=logging.WARNING)
    main()
