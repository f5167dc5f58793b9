"""FTP server for the tests: two users with their own home folders and full permissions.

usage: ftpd.py CONFIG.json
CONFIG: {"host", "port", "passive": [first, last], "log", "users": [{"name", "password", "home"}],
         "tls": {"port", "cert", "key"}}
The plain listener on "port" knows no TLS. The optional "tls" listener speaks FTP over explicit
TLS (AUTH TLS) and requires it before the login, so a client that does not switch to TLS cannot
log in there; data connections follow the client's PROT choice.
"""
import json
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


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
    handler.authorizer = authorizer
    handler.banner = "TolvMonitor test FTP server ready."
    handler.passive_ports = range(first, last + 1)
    server = FTPServer((config["host"], config["port"]), handler)

    tls = config.get("tls")
    if tls:
        class TlsDataHandler(TLS_DTPHandler):
            # libcurl starts the data connection's handshake before it sends the transfer
            # command; pyftpdlib would take those early bytes for a hang-up and close.
            def readable(self):
                return self._ssl_accepting or super().readable()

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
