"""SMTP server for the tests: listeners that differ in TLS and AUTH.

usage: smtpd.py CONFIG.json
CONFIG: {"host", "ports": {"plain", "plain_auth", "starttls", "tls", "tls_mechanisms",
         "tls_noauth"}, "user", "password", "cert", "key", "maildir", "log"}
"tls_mechanisms" also advertises CRAM-MD5, DIGEST-MD5 and NTLM and refuses each of them, as
some real servers do; "tls_noauth" offers no AUTH at all.
Every accepted message is stored as <unix-ns>-<n>.eml (the DATA bytes) with a <same>.json
sidecar holding the envelope and the listener's port.
"""
import asyncio
import itertools
import json
import logging
import os
import signal
import ssl
import sys
import time
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

REFUSED_DOMAIN = "@recusado.test"


class Store:
    def __init__(self, maildir):
        self.maildir = maildir
        self.counter = itertools.count(1)

    def save(self, envelope, port):
        base = os.path.join(self.maildir, "%d-%d" % (time.time_ns(), next(self.counter)))
        sidecar = {"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos, "port": port}
        # The sidecar lands first and each file appears whole (rename), so a test that sees
        # an .eml can read both at once.
        for path, data in ((base + ".json", json.dumps(sidecar).encode()),
                           (base + ".eml", envelope.original_content)):
            with open(path + ".tmp", "wb") as f:
                f.write(data)
            os.rename(path + ".tmp", path)


class Handler:
    def __init__(self, store, port):
        self.store = store
        self.port = port

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().endswith(REFUSED_DOMAIN):
            return "550 5.1.1 Recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.store.save(envelope, self.port)
        return "250 Message accepted for delivery"


class PickyHandler(Handler):
    """Advertises the mechanisms a client may prefer over LOGIN and PLAIN, then refuses them."""

    async def auth_CRAM__MD5(self, server, args):
        return AuthResult(success=False, handled=False)

    async def auth_DIGEST__MD5(self, server, args):
        return AuthResult(success=False, handled=False)

    async def auth_NTLM(self, server, args):
        return AuthResult(success=False, handled=False)


class Authenticator:
    def __init__(self, user, password):
        self.user = user.encode()
        self.password = password.encode()

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == self.user
              and auth_data.password == self.password)
        # handled=False makes aiosmtpd answer "535" itself; its default (True) answers nothing
        # and leaves the client waiting.
        return AuthResult(success=ok, handled=False, auth_data=auth_data)


async def serve(config):
    loop = asyncio.get_running_loop()
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(config["cert"], config["key"])
    store = Store(config["maildir"])
    auth = Authenticator(config["user"], config["password"])
    ports = config["ports"]
    # hostname is given because the default, socket.getfqdn(), can stall on DNS.
    # On the implicit-TLS listener aiosmtpd does not know the transport is encrypted, so it
    # would answer AUTH with 538 unless auth_require_tls is off there.
    listeners = {
        "plain": dict(),
        "plain_auth": dict(authenticator=auth, auth_required=True, auth_require_tls=False),
        "starttls": dict(authenticator=auth, auth_required=True, tls_context=tls,
                         require_starttls=True),
        "tls": dict(authenticator=auth, auth_required=True, auth_require_tls=False),
        "tls_mechanisms": dict(authenticator=auth, auth_required=True, auth_require_tls=False),
        "tls_noauth": dict(),
    }
    implicit_tls = {"tls", "tls_mechanisms", "tls_noauth"}
    servers = []
    for name, options in listeners.items():
        port = ports[name]
        handler = (PickyHandler if name == "tls_mechanisms" else Handler)(store, port)

        def factory(handler=handler, options=options):
            return SMTP(handler, hostname="localhost", loop=loop, **options)

        servers.append(await loop.create_server(
            factory, host=config["host"], port=port,
            ssl=tls if name in implicit_tls else None))
    stop = asyncio.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    for server in servers:
        server.close()


def main():
    with open(sys.argv[1]) as f:
        config = json.load(f)
    logging.basicConfig(filename=config["log"], level=logging.INFO,
                        format="%(asctime)s %(name)s %(levelname)s %(message)s")
    logging.captureWarnings(True)
    warnings.simplefilter("default")
    asyncio.run(serve(config))


main()
