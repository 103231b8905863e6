#!/usr/bin/python3
"""How the viewers bear pages of empty lines, the most rows a page can hold.

For 512 MiB of line feeds shown as a menu and as a text, served on
loopback to the program on an 80x25 pseudo-terminal: the time from the
request to the first screen, the time until all of it is laid out (menu:
until the status line says it holds no link), the peak memory of the
program and its ratio to the page, and the time from an
Escape sent after a resize, once the first screen at the new size is shown to the quit
question (the rest laid out again meanwhile). Then a menu of 200 MiB of line feeds under a 1.2 GiB
address-space limit (prlimit --as). Beside them, curl's time and peak
memory for fetching the same page into /dev/null.

    bench/views/empty_lines.py [build/tmarten]
"""
import os
import resource
import shutil
import struct
import subprocess
import sys
import time

import fcntl
import termios

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import MiB, Pty, Server  # noqa: E402

ESC = b"\x1b"
QUESTION = b"You are going to quit"


def resize(pty, cols, rows):
    fcntl.ioctl(pty.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def run_case(binary, server, selector, kind, first_mark, done_mark, limit=None):
    url = "gopher://127.0.0.1:%d/%s%s" % (server.port, kind, selector)
    args = [binary, url]
    if limit:
        args = ["prlimit", "--as=%d" % limit, "--"] + args
    pty = Pty(args)
    try:
        pty.wait_for(first_mark)
        first = time.monotonic() - server.arrived[selector.encode()]
        done = None
        if done_mark:
            done = pty.wait_for(done_mark, timeout=600) - server.arrived[selector.encode()]
        pty.settle(0.5)
        resize(pty, 100, 30)
        pty.settle(0.3)  # the first screen at the new size; the rest is laid out meanwhile
        sent = pty.send(ESC)
        answered = pty.wait_for(QUESTION) - sent
        peak = pty.peak_memory()
        alive = pty.proc.poll() is None
    finally:
        pty.close()
    return first, done, answered, peak, alive


def curl_case(server, selector):
    if not shutil.which("curl"):
        return None, None
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    t = time.monotonic()
    subprocess.run(["curl", "-s", "-o", "/dev/null",
                    "gopher://127.0.0.1:%d/0%s" % (server.port, selector)], timeout=600)
    took = time.monotonic() - t
    after = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    return took, max(after, before) * 1024


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/tmarten"
    big, small = b"\n" * (512 * MiB), b"\n" * (200 * MiB)
    server = Server({b"/big": big, b"/small": small})
    malformed, no_link, arrow = b"malformed item here", b"No selectable item found.", b"\xe2\x86\x93"
    print("%-22s %10s %12s %11s %12s %11s %7s" % (
        "", "size", "first screen", "laid out", "Esc (resize)", "peak", "x size"))
    cases = [("menu of line feeds", "/big", "1", malformed, no_link, None),
             ("text of line feeds", "/big", "0", arrow, None, None),
             ("menu, --as 1.2 GiB", "/small", "1", malformed, no_link, int(1.2 * 1024 * MiB))]
    for name, selector, kind, first_mark, done_mark, limit in cases:
        size = len(big if selector == "/big" else small)
        first, done, answered, peak, alive = run_case(binary, server, selector, kind,
                                                     first_mark, done_mark, limit)
        laid = "%9.3f s" % done if done is not None else "%11s" % "-"
        print("%-22s %6.0f MiB %10.3f s %s %9.1f ms %7.1f MiB %7.2f%s" % (
            name, size / MiB, first, laid, answered * 1000, peak / MiB, peak / size,
            "" if alive else "  (ended)"))
        sys.stdout.flush()
    took, peak = curl_case(server, "/big")
    if took is not None:
        print("%-22s %6.0f MiB %10s %9.3f s %12s %7.1f MiB %7.2f" % (
            "curl to /dev/null", len(big) / MiB, "-", took, "-", peak / MiB, peak / len(big)))


if __name__ == "__main__":
    main()
