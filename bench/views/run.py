#!/usr/bin/python3
"""How fast the viewers are, as a user meets them.

For each generated resource (a 64 MiB text, an 8 MiB HTML page, a menu of
100,000 items, a 230 MiB text of 4-byte lines), served by a loopback gopher
server: the time from the
program's start to its first page on an 80x25 pseudo-terminal, the time of
one key press near the top and at the end, the peak memory of the program,
and, side by side, the time of `lynx -dump` of the same locator.

    bench/views/run.py [build/tmarten] [--only text|html|menu|lines]
"""
import argparse
import fcntl
import os
import random
import select
import shutil
import socket
import struct
import subprocess
import sys
import termios
import threading
import time

MiB = 1 << 20
TIMEOUT = 60


def text_resource(size):
    """Lines of words, some long enough to wrap, some with tabs; HEAD and
    TAIL marks at both ends so pages can be recognised."""
    rnd = random.Random(1)
    words = [b"gopher", b"marten", b"tallow", b"burrow", b"menu", b"text", b"x" * 12]
    head = b"".join(b"HEAD-%02d\r\n" % n for n in range(1, 41))
    tail = b"".join(b"TAIL-%02d\r\n" % n for n in range(1, 31))
    body = []
    total = len(head) + len(tail)
    while total < size:
        kind = rnd.random()
        n = 2 if kind < 0.3 else 12 if kind < 0.9 else 200
        line = b" ".join(rnd.choice(words) for _ in range(n))
        if rnd.random() < 0.3:
            line = b"\t" + line.replace(b" ", b"\t", 2)
        body.append(line + b"\r\n")
        total += len(line) + 2
    return head + b"".join(body) + tail


def short_lines_resource(size):
    """Lines of 4 bytes, the most display lines a text of its size can hold
    but for empty ones; HEAD and TAIL marks at both ends."""
    head = b"".join(b"HEAD-%02d\r\n" % n for n in range(1, 41))
    tail = b"".join(b"TAIL-%02d\r\n" % n for n in range(1, 31))
    return head + b"abc\n" * ((size - len(head) - len(tail)) // 4) + tail


def html_resource(size, tags=200_000):
    """A page of paragraphs with about tags tags, entities and long runs of
    spaces; the HEAD and TAIL marks on lines of their own."""
    rnd = random.Random(2)
    out = [b"<html><head><title>Bench</title></head><body>\n"]
    out += [b"HEAD-%02d<br>\n" % n for n in range(1, 41)]
    pieces = [b"<p>", b"<b>bold</b>", b"&amp;", b"&lt;", b"&gt;", b"&nbsp;", b"&amp;amp;",
              b"<a href=\"x\">link</a>", b"<br>", b"<tr><td>cell</td>"]
    fill = size - 2000
    per_tag = fill // tags
    total = 0
    while total < fill:
        chunk = (rnd.choice(pieces) + b" " * rnd.choice([1, 3, 40]) +
                 b"words of text " * (per_tag // 14))
        out.append(chunk)
        total += len(chunk)
    out += [b"<br>TAIL-%02d" % n for n in range(1, 31)]
    out.append(b"</body></html>\n")
    return b"".join(out)


def menu_resource(items):
    lines = [b"iHEAD-%02d\t\tnull.host\t1\r\n" % n for n in range(1, 41)]
    for n in range(items - 70):
        if n % 3:
            lines.append(b"0Document number %d\t/doc/%d\tlocalhost\t70\r\n" % (n, n))
        else:
            lines.append(b"iInformation line number %d\t\tnull.host\t1\r\n" % n)
    lines += [b"0TAIL-%02d\t/tail-%02d\tlocalhost\t70\r\n" % (n, n) for n in range(1, 31)]
    return b"".join(lines) + b".\r\n"


class Server:
    """Serves selector -> bytes on 127.0.0.1, one thread per connection."""

    def __init__(self, resources):
        self.resources = resources
        self.arrived = {}  # selector -> when its request was complete
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            conn, _ = self.sock.accept()
            threading.Thread(target=self.answer, args=(conn,), daemon=True).start()

    def answer(self, conn):
        with conn:
            request = b""
            while not request.endswith(b"\r\n"):
                got = conn.recv(4096)
                if not got:
                    return
                request += got
            selector = request[:-2].split(b"\t")[0]
            self.arrived[selector] = time.monotonic()
            conn.sendall(self.resources.get(selector, b""))


class Pty:
    def __init__(self, args):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color")
        self.proc = subprocess.Popen(args, stdin=slave, stdout=slave, stderr=slave, env=env,
                                     start_new_session=True)
        os.close(slave)
        self.fd = master
        self.tail = b""

    def wait_for(self, mark, timeout=TIMEOUT):
        """Reads output until mark has appeared; returns the time it did."""
        end = time.monotonic() + timeout
        while True:
            if mark in self.tail:
                self.tail = self.tail[self.tail.index(mark) + len(mark):]
                return time.monotonic()
            left = end - time.monotonic()
            if left <= 0:
                raise TimeoutError("no %r on the screen" % mark)
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    got = os.read(self.fd, 1 << 16)
                except OSError:
                    raise TimeoutError("the program ended before %r" % mark)
                self.tail = self.tail[-64:] + got

    def settle(self, quiet=0.3):
        """Reads output until none has come for quiet seconds."""
        while select.select([self.fd], [], [], quiet)[0]:
            try:
                self.tail = os.read(self.fd, 1 << 16)[-64:]
            except OSError:
                return

    def send(self, keys):
        self.tail = b""
        os.write(self.fd, keys)
        return time.monotonic()

    def peak_memory(self):
        with open("/proc/%d/status" % self.proc.pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        return 0

    def close(self):
        self.proc.kill()
        self.proc.wait(5)
        os.close(self.fd)


UP, DOWN, HOME, END = b"\x1b[A", b"\x1b[B", b"\x1b[H", b"\x1b[F"


def key_time(pty, key, mark, rounds=5):
    """The best of rounds times from the key to mark on the screen; the key
    opposite to key undoes each round."""
    back = {UP: DOWN, DOWN: UP}[key]
    best = None
    for _ in range(rounds):
        pty.settle(0.2)
        sent = pty.send(key)
        took = pty.wait_for(mark) - sent
        best = took if best is None else min(best, took)
        pty.settle(0.2)
        pty.send(back)
        pty.settle(0.2)
    return best


def run_case(binary, server, selector, kind):
    port = server.port
    url = "gopher://127.0.0.1:%d/%s%s" % (port, kind, selector)
    started = time.monotonic()
    pty = Pty([binary, url])
    try:
        if kind == "1":
            shown = pty.wait_for(b"HEAD-17")
            pty.settle()
            for _ in range(12):  # the selection onto the first document, top at 10
                pty.send(DOWN)
                pty.settle(0.05)
            near_top = key_time(pty, DOWN, b"/doc/1")
            pty.send(END)
            pty.wait_for(b"/0/tail-30")
            at_end = key_time(pty, UP, b"/0/tail-29")
        else:
            shown = pty.wait_for(b"HEAD-22")
            pty.settle()
            for _ in range(9):
                pty.send(DOWN)
                pty.settle(0.05)
            near_top = key_time(pty, DOWN, b"HEAD-32")
            pty.send(END)
            pty.wait_for(b"TAIL-30")
            at_end = key_time(pty, UP, b"TAIL-08")
        peak = pty.peak_memory()
        first = shown - started
        after_request = shown - server.arrived[selector.encode()]
    finally:
        pty.close()
    lynx = None
    if shutil.which("lynx"):
        t = time.monotonic()
        subprocess.run(["lynx", "-dump", url], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=600)
        lynx = time.monotonic() - t
    return first, after_request, near_top, at_end, peak, lynx


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/tmarten")
    parser.add_argument("--only")
    args = parser.parse_args()
    cases = [("big", "0", lambda: text_resource(64 * MiB)),
             ("page", "h", lambda: html_resource(8 * MiB)),
             ("menu", "1", lambda: menu_resource(100_000)),
             ("lines", "0", lambda: short_lines_resource(230 * MiB))]
    only = {"big": "text", "page": "html", "menu": "menu", "lines": "lines"}
    resources = {}
    for name, kind, make in cases:
        if not args.only or args.only == only[name]:
            resources[b"/" + name.encode()] = make()
    server = Server(resources)
    print("%-6s %10s %11s %13s %11s %11s %10s %7s %9s" % (
        "", "size", "first page", "after request", "key at top", "key at end", "peak",
        "x size", "lynx"))
    for name, kind, _ in cases:
        data = resources.get(b"/" + name.encode())
        if data is None:
            continue
        first, after, near, end, peak, lynx = run_case(args.binary, server, "/" + name, kind)
        print("%-6s %6.1f MiB %9.3f s %11.3f s %8.2f ms %8.2f ms %6.1f MiB %7.2f %7.3f s" % (
            name, len(data) / MiB, first, after, near * 1000, end * 1000, peak / MiB,
            peak / len(data), lynx if lynx is not None else float("nan")))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
