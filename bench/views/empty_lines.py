#!/usr/bin/python3
"""How the viewers bear pages of empty lines, the most rows a page can hold.

For 512 MiB of line feeds and a last line TAIL, shown as a menu and as a
text, served on loopback to the program on an 80x25 pseudo-terminal: the
time from the request to the first screen; the time from the request until
End has shown TAIL (all of the page laid out); the time from an Escape to
the quit question, the Escape sent after a resize with the end in view, so
while the page is laid out again; and the peak memory of the program and
its ratio to the page. The same for a menu of 512 MiB of one-letter links,
the most links a menu of its size can hold, and for a menu of 200 MiB of
line feeds under a 1.2 GiB address-space limit (prlimit --as). Beside them,
curl's time and peak memory for fetching the text into /dev/null.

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
from run import END, MiB, Pty, Server  # noqa: E402

ESC = b"\x1b"
QUESTION = b"You are going to quit"


def resize(pty, cols, rows):
    fcntl.ioctl(pty.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def run_case(binary, server, selector, kind, first_mark, limit=None):
    url = "gopher://127.0.0.1:%d/%s%s" % (server.port, kind, selector)
    args = [binary, url]
    if limit:
        args = ["prlimit", "--as=%d" % limit, "--"] + args
    pty = Pty(args)
    try:
        pty.wait_for(first_mark)
        first = time.monotonic() - server.arrived[selector.encode()]
        pty.settle(0.2)
        pty.send(END)
        laid_out = pty.wait_for(b"TAIL", timeout=600) - server.arrived[selector.encode()]
        pty.settle(0.5)
        peak = pty.peak_memory()
        # The window made larger with the end in view: the page is laid out
        # again up to its end before it can be drawn.
        resize(pty, 100, 30)
        pty.settle(0.3)
        sent = pty.send(ESC)
        answered = pty.wait_for(QUESTION) - sent
        peak = max(peak, pty.peak_memory())
        alive = pty.proc.poll() is None
    finally:
        pty.close()
    return first, laid_out, answered, peak, alive


CURL_PEAK = """
import resource, subprocess, sys
subprocess.run(["curl", "-s", "-o", "/dev/null", sys.argv[1]], timeout=600)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024)
"""


def curl_case(server, selector):
    if not shutil.which("curl"):
        return None, None
    t = time.monotonic()
    out = subprocess.run([sys.executable, "-c", CURL_PEAK,
                          "gopher://127.0.0.1:%d/0%s" % (server.port, selector)],
                         capture_output=True, text=True, timeout=600).stdout
    return time.monotonic() - t, int(out)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/tmarten"
    feeds, small = b"\n" * (512 * MiB), b"\n" * (200 * MiB)
    resources = {b"/menu": feeds + b"iTAIL\n", b"/text": feeds + b"TAIL\n",
                 b"/links": b"1x\n" * (512 * MiB // 3) + b"1TAIL\n",
                 b"/small": small + b"iTAIL\n"}
    del feeds
    server = Server(resources)
    malformed = b"malformed item here"
    print("%-22s %10s %12s %11s %12s %11s %7s" % (
        "", "size", "first screen", "End shown", "Esc (layout)", "peak", "x size"))
    cases = [("menu of line feeds", "/menu", "1", malformed, None),
             ("text of line feeds", "/text", "0", b"\xe2\x86\x93", None),
             ("menu of 1-letter links", "/links", "1", b"[DIR]", None),
             ("menu, --as 1.2 GiB", "/small", "1", malformed, int(1.2 * 1024 * MiB))]
    for name, selector, kind, first_mark, limit in cases:
        size = len(resources[selector.encode()])
        first, laid_out, answered, peak, alive = run_case(binary, server, selector, kind,
                                                         first_mark, limit)
        print("%-22s %6.0f MiB %10.3f s %9.3f s %9.1f ms %7.1f MiB %7.2f%s" % (
            name, size / MiB, first, laid_out, answered * 1000, peak / MiB, peak / size,
            "" if alive else "  (ended)"))
        sys.stdout.flush()
    took, peak = curl_case(server, "/text")
    if took is not None:
        size = len(resources[b"/text"])
        print("%-22s %6.0f MiB %10s %9.3f s %12s %7.1f MiB %7.2f" % (
            "curl to /dev/null", size / MiB, "-", took, "-", peak / MiB, peak / size))


if __name__ == "__main__":
    main()
