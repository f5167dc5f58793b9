"""Waits until servers on 127.0.0.1 send their greeting lines.

usage: greeting.py SECONDS PID:PORT[:CA_FILE]...
Exits 0 once every port answered with a line starting with "220" (over TLS when CA_FILE is
given, checking the certificate against that CA); exits 1 with a message when a PID dies or
time runs out.
"""
import socket
import ssl
import sys
import time


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def greeting(port, ca):
    with socket.create_connection(("127.0.0.1", port), timeout=2) as raw:
        sock = raw
        if ca:
            sock = ssl.create_default_context(cafile=ca).wrap_socket(
                raw, server_hostname="127.0.0.1")
        return sock.makefile("rb").readline()


def wait(pid, port, ca, deadline):
    last = "no answer"
    while time.monotonic() < deadline:
        if not alive(pid):
            sys.exit("process %d exited before port %d answered" % (pid, port))
        try:
            line = greeting(port, ca)
            if line.startswith(b"220"):
                return
            last = "unexpected greeting %r" % line
        except (OSError, ssl.SSLError) as e:
            last = str(e)
        time.sleep(0.05)
    sys.exit("port %d did not greet in time: %s" % (port, last))


def main():
    deadline = time.monotonic() + float(sys.argv[1])
    for alvo in sys.argv[2:]:
        pid, port, *ca = alvo.split(":", 2)
        wait(int(pid), int(port), ca[0] if ca else None, deadline)


main()
