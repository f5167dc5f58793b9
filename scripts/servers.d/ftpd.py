"""FTP server for the tests: two users with their own home folders and full permissions.

usage: ftpd.py CONFIG.json
CONFIG: {"host", "port", "passive": [first, last], "log", "users": [{"name", "password", "home"}],
         "tls": {"port", "cert", "key"},
         "optional_tls": {"cert", "key", "hidden_when"}, "commands"}
The plain listener on "port" knows no TLS. The optional "tls" listener speaks FTP over explicit
TLS (AUTH TLS) and requires it before the login, so a client that does not switch to TLS cannot
log in there; data connections follow the client's PROT choice.
With "optional_tls" the listener on "port" offers AUTH TLS without requiring it, and refuses AUTH
as a server without TLS does while the file "hidden_when" exists (a machine in the middle that
hides AUTH TLS). With "commands" every command received on "port" is appended to that file, one a
line, the password replaced by "****".
"""
import json
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


class TlsDataHandler(TLS_DTPHandler):
    # libcurl starts the data connection's handshake before it sends the transfer command;
    # pyftpdlib would take those early bytes for a hang-up and close.
    def readable(self):
        return self._ssl_accepting or super().readable()


def main():
    with open(sys.argv[1]) as f:
        config = json.load(f)
    logging.basicConfig(filename=config["log"], level=logging.INFO,
                        format="%(asctime)s %(levelname)s %(message)s")
    authorizer = DummyAuthorizer()
    for user in config["users"]:
        authorizer.add_user(user["name"], user["password"], user["home"], perm="elradfmwMT")
    first, last = config["passive"]
    handler = FTPHandler
    optional_tls = config.get("optional_tls")
    commands = config.get("commands")
    if optional_tls or commands:
        base = TLS_FTPHandler if optional_tls else FTPHandler

        class OwnHandler(base):
            def pre_process_command(self, line, cmd, arg):
                with open(commands or os.devnull, "a") as f:
                    f.write(("PASS ****" if cmd == "PASS" else line) + "\n")
                super().pre_process_command(line, cmd, arg)

            def ftp_AUTH(self, line):
                if not optional_tls or os.path.exists(optional_tls["hidden_when"]):
                    self.respond('500 Command "AUTH" not understood.')
                else:
                    super().ftp_AUTH(line)

        if optional_tls:
            OwnHandler.dtp_handler = TlsDataHandler
            OwnHandler.certfile = optional_tls["cert"]
            OwnHandler.keyfile = optional_tls["key"]
            OwnHandler.tls_control_required = False
        handler = OwnHandler
    handler.authorizer = authorizer
    handler.banner = "TolvMonitor test FTP server ready."
    handler.passive_ports = range(first, last + 1)
    server = FTPServer((config["host"], config["port"]), handler)

    tls = config.get("tls")
    if tls:
        class TlsHandler(TLS_FTPHandler):
            dtp_handler = TlsDataHandler
        TlsHandler.authorizer = authorizer
        TlsHandler.banner = "TolvMonitor test FTP server (TLS required) ready."
        TlsHandler.passive_ports = range(first, last + 1)
        TlsHandler.certfile = tls["cert"]
        TlsHandler.keyfile = tls["key"]
        TlsHandler.tls_control_required = True
        # Both listeners share the default I/O loop, which serve_forever below runs.
        FTPServer((config["host"], tls["port"]), TlsHandler)

    server.serve_forever()


main()
