#!/usr/bin/python3
"""Bytes the terminal receives for each key, beside lynx.

Both programs run on an 80x25 pseudo-terminal with TERM=xterm (or the
terminal named by --term=) against a
loopback gopher server holding a 1000-item menu and a 5000-line text. For
each key the bytes written until the output has been quiet for a while are
counted (the brackets that make a frame one update included), and the
cells the key changed on the screen (read through a terminal emulator) are
printed as the floor no program can go below.

    bench/keys/run.py [--term=xterm] [build/tmarten]
"""
import curses
import os
import random
import sys
import time

import pexpect
import pyte

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests"))
from fixtures.gopher_server import GopherServer  # noqa: E402

COLS, ROWS = 80, 25
QUIET = 0.4      # seconds without output that end a key's answer
LONGEST = 10     # seconds a key's answer may take at most

WORDS = ("gopher marten tallow burrow menu text hole server client line page "
         "selector type item river stone winter lantern quiet").split()


def menu(port):
    rnd = random.Random(1)
    lines = []
    for n in range(1, 1001):
        words = " ".join(rnd.choice(WORDS) for _ in range(rnd.randint(1, 6)))
        lines.append("0Item %04d %s\t/t%d\t127.0.0.1\t%d\r\n" % (n, words, n, port))
    return ("".join(lines) + ".\r\n").encode()


def text():
    rnd = random.Random(2)
    lines = []
    for n in range(1, 5001):
        words = " ".join(rnd.choice(WORDS) for _ in range(rnd.randint(2, 11)))
        lines.append("%04d %s\r\n" % (n, words))
    return "".join(lines).encode()


class Run:
    """A program in the pty, its output fed to an emulator."""

    def __init__(self, argv, term):
        env = dict(os.environ, TERM=term)
        self.child = pexpect.spawn(argv[0], argv[1:], env=env, dimensions=(ROWS, COLS),
                                   encoding=None, timeout=LONGEST)
        self.screen = pyte.Screen(COLS, ROWS)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = bytearray()

    def read_until_quiet(self):
        got = 0
        deadline = time.monotonic() + LONGEST
        while time.monotonic() < deadline:
            try:
                data = self.child.read_nonblocking(65536, timeout=QUIET)
            except pexpect.TIMEOUT:
                break
            except pexpect.EOF:
                break
            got += len(data)
            self.raw += data
            self.stream.feed(data)
        return got

    def wait_for(self, text):
        deadline = time.monotonic() + LONGEST
        while text not in "\n".join(self.screen.display):
            if time.monotonic() > deadline:
                raise SystemExit("%s never showed %r" % (self.child.name, text))
            self.read_until_quiet()
        self.read_until_quiet()

    def cells(self):
        return [(c.data, c.fg, c.bg, c.bold, c.reverse)
                for line in range(ROWS) for c in (self.screen.buffer[line][x] for x in range(COLS))]

    def key(self, name):
        # The terminal's own key string (xterm's where its description has
        # none), in the cursor-key mode the program chose.
        application = self.raw.rfind(b"\x1b[?1h") > self.raw.rfind(b"\x1b[?1l")
        code = KEYS[name]
        if len(code) == 3 and code[:2] in (b"\x1bO", b"\x1b["):
            code = (b"\x1bO" if application else b"\x1b[") + code[2:]
        before = self.cells()
        self.child.send(code)
        sent = self.read_until_quiet()
        changed = sum(a != b for a, b in zip(before, self.cells()))
        return sent, changed

    def close(self):
        self.child.terminate(force=True)


KEYS = {"Down": b"\x1bOB", "Home": b"\x1bOH", "End": b"\x1bOF", "PgDn": b"\x1b[6~"}


def learn_keys(term):
    """The key strings of the terminal's description, where it has them."""
    curses.setupterm(term, os.open(os.devnull, os.O_WRONLY))
    for name, capability in (("Down", "kcud1"), ("Home", "khome"), ("End", "kend"),
                             ("PgDn", "knp")):
        KEYS[name] = curses.tigetstr(capability) or KEYS[name]


def measure(argv, term, ready, keys):
    run = Run(argv, term)
    try:
        run.wait_for(ready)
        return [run.key(k) for k in keys]
    finally:
        run.close()


def main():
    args = sys.argv[1:]
    terms = [a[len("--term="):] for a in args if a.startswith("--term=")]
    term = terms[-1] if terms else "xterm"
    args = [a for a in args if not a.startswith("--term=")]
    binary = os.path.abspath(args[0] if args else os.path.join(REPO, "build", "tmarten"))
    learn_keys(term)
    with GopherServer({"/text": text()}) as srv:
        srv.routes["/menu"] = menu(srv.port)
        pages = [
            ("menu", "1/menu", "Item 0001", ["Down", "End", "Home", "Home"]),
            ("text", "0/text", "0001 ", ["Down", "PgDn", "End", "Home", "Home"]),
        ]
        rows = []
        for page, path, ready, keys in pages:
            ours = measure([binary, "127.0.0.1:%d/%s" % (srv.port, path)], term, ready, keys)
            lynx = measure(["lynx", "-nopause", "gopher://127.0.0.1:%d/%s" % (srv.port, path)],
                           term, ready, keys)
            seen = set()
            for k, (o, l) in zip(keys, zip(ours, lynx)):
                name = "%s %s" % (page, k)
                if name in seen:
                    name += " (no change)"
                seen.add(name)
                rows.append((name, o, l))
    print("TERM=%s" % term)
    print("%-22s %8s %8s %8s %8s %8s %10s %10s" % ("key", "cells", "lynx", "bytes", "lynx",
                                                    "ratio", "bytes/cell", "lynx"))
    per = lambda b, c: b / c if c else 0.0
    for name, (ob, oc), (lb, lc) in rows:
        print("%-22s %8d %8d %8d %8d %8.2f %10.2f %10.2f" % (name, oc, lc, ob, lb, ob / max(lb, 1),
                                                             per(ob, oc), per(lb, lc)))
    print()
    changing = [(n, o, l) for n, o, l in rows if "no change" not in n]
    checks = [("bytes per changed cell at most lynx's",
               [n for n, o, l in changing if per(*o) > per(*l)]),
              ("bytes at most lynx's but on menu Down",
               [n for n, o, l in changing if n != "menu Down" and o[0] > l[0]]),
              ("menu Down at most 1.2x lynx's bytes",
               [n for n, o, l in rows if n == "menu Down" and o[0] > 1.2 * l[0]]),
              ("text Down at most 0.3x lynx's bytes",
               [n for n, o, l in rows if n == "text Down" and o[0] > 0.3 * l[0]]),
              ("a key that changes nothing sends nothing",
               [n for n, o, l in rows if "no change" in n and o[0] > 0])]
    for what, missed in checks:
        print("%-44s %s" % (what, "met" if not missed else "missed on " + ", ".join(missed)))


if __name__ == "__main__":
    main()
