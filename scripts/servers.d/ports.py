"""Prints free TCP ports on 127.0.0.1.

usage: ports.py COUNT RANGE_LEN
Prints COUNT single ports chosen by the kernel, then the first and last port of a block of
RANGE_LEN consecutive free ports (for FTP passive data connections).
"""
import random
import socket
import sys


def bindable(port):
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


def main():
    count, range_len = int(sys.argv[1]), int(sys.argv[2])
    held = []
    try:
        for _ in range(count):
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            held.append(s)
        ports = [s.getsockname()[1] for s in held]
        # The passive block stays below the kernel's ephemeral range so that outgoing
        # connections do not take its ports while the server runs.
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            ephemeral_low = int(f.read().split()[0])
        for _ in range(200):
            first = random.randrange(10000, ephemeral_low - range_len)
            block = range(first, first + range_len)
            if all(p not in ports and bindable(p) for p in block):
                break
        else:
            sys.exit("no free block of %d ports" % range_len)
    finally:
        for s in held:
            s.close()
    print(" ".join(map(str, ports + [block[0], block[-1]])))


main()
