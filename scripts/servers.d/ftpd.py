"""FTP server for the tests: two users with their own home folders and full permissions.

usage: ftpd.py CONFIG.json
CONFIG: {"host", "port", "passive": [first, last], "log", "users": [{"name", "password", "home"}]}
"""
import json
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    with open(sys.argv[1]) as f:
        config = json.load(f)
    logging.basicConfig(filename=config["log"], level=logging.INFO,
                        format="%(asctime)s %(levelname)s %(message)s")
    authorizer = DummyAuthorizer()
    for user in config["users"]:
        authorizer.add_user(user["name"], user["password"], user["home"], perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "TolvMonitor test FTP server ready."
    first, last = config["passive"]
    handler.passive_ports = range(first, last + 1)
    server = FTPServer((config["host"], config["port"]), handler)
    server.serve_forever()


main()
