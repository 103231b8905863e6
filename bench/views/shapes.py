#!/usr/bin/python3
"""What a key costs on pages of every shape, as a user meets them.

Each shape is written to a file of the size asked (512 MiB by default,
64 MiB with --quick) and served from a loopback gopher server to the
program in an 80x25 pseudo-terminal. As soon as the first screen shows,
End is pressed, then Home, PgDn (Down in a menu) and Escape; for each key
the seconds until the screen shows its result. Beside them: `wc -l` on the
same bytes (the best of three runs) and End's multiple of it, and the
program's peak memory (VmHWM) as a multiple of the page.

    bench/views/shapes.py [build/tmarten] [--size MiB | --quick] [--only NAME]
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests"))
from fixtures.gopher_server import File, GopherServer  # noqa: E402
from fixtures.screen import KEYS, Program  # noqa: E402

MiB = 1 << 20
TIMEOUT = 600
HEAD = [b"HEAD-%02d" % n for n in range(1, 41)]
TAIL = [b"TAIL-%02d" % n for n in range(1, 31)]


def text_page(body):
    return b"\n".join(HEAD) + b"\n" + body + b"\n" + b"\n".join(TAIL) + b"\n"


def menu_page(body):
    head = b"".join(b"i%s\t\tnull.host\t1\r\n" % h for h in HEAD)
    tail = b"".join(b"0%s\t/%s\t127.0.0.1\t70\r\n" % (t, t.lower()) for t in TAIL)
    return head + body + tail + b".\r\n"


def repeated(chunk, size):
    """chunk over and over to size bytes, cut after a whole line."""
    body = chunk * (size // len(chunk)) + chunk[:size % len(chunk)]
    return body[:body.rfind(b"\n")] if b"\n" in body else body


def lines_of_words(words, seed, size=4 * MiB):
    """Lines of 2 (30%), 12 (60%) and 200 words (10%), some after a tab."""
    rnd = random.Random(seed)
    out, total = [], 0
    while total < size:
        kind = rnd.random()
        n = 2 if kind < 0.3 else 12 if kind < 0.9 else 200
        line = b" ".join(rnd.choice(words) for _ in range(n))
        if rnd.random() < 0.1:
            line = b"\t" + line
        out.append(line)
        total += len(line) + 1
    return b"\n".join(out) + b"\n"


ASCII_WORDS = [b"gopher", b"marten", b"tallow", b"burrow", b"menu", b"text", b"a", b"of",
               b"xxxxxxxxxxxx"]
# Scripts of whose widths the program and the emulator agree (not yet those
# with spacing marks, such as Devanagari and Tamil).
UTF8_WORDS = [w.encode() for w in ["gopher", "тальк", "куница", "κείμενο", "λέξη", "日本語",
                                   "漢字", "한국어", "العربية", "ภาษาไทย", "עברית", "naïve"]]


def shapes(size):
    """name, gopher type, maker of the bytes."""
    return [
        ("empty lines", "0", lambda: text_page(b"\n" * size)),
        ("empty lines menu", "1", lambda: menu_page(b"\n" * size)),
        ("ASCII text", "0", lambda: text_page(repeated(lines_of_words(ASCII_WORDS, 1), size))),
        ("UTF-8 text", "0", lambda: text_page(repeated(lines_of_words(UTF8_WORDS, 2), size))),
        ("one-letter links", "1", lambda: menu_page(b"1x\n" * (size // 3))),
        ("realistic links", "1", lambda: menu_page(repeated(b"".join(
            b"0Document number %d\t/doc/%d\tgopher.example.org\t70\r\n" % (n, n) if n % 3 else
            b"iInformation line number %d\t\tnull.host\t1\r\n" % n
            for n in range(100000)), size) + b"\n")),
        ("zero-width flood", "0", lambda: text_page(b"a" + "\u0301".encode() * (size // 2))),
        ("one huge field", "1", lambda: menu_page(
            b"1Huge host\t/sel\t" + b"h" * size + b"\t70\r\n")),
        ("one huge line", "0", lambda: text_page(
            repeated(b" ".join(ASCII_WORDS) + b" ", size).replace(b"\n", b" "))),
    ]


def wc_lines(path):
    best = None
    for _ in range(3):
        t = time.monotonic()
        subprocess.run(["wc", "-l", path], stdout=subprocess.DEVNULL, check=True)
        took = time.monotonic() - t
        best = took if best is None else min(best, took)
    return best


def peak_memory(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    return 0


def on_screen(p, text):
    return any(text in p.row(r) for r in range(3, p.rows))


def timed(p, key, done):
    sent = time.monotonic()
    p.send(KEYS[key])
    p.wait_until(done, timeout=TIMEOUT, what=key)
    return time.monotonic() - sent


def run_shape(server, selector, kind):
    url = "gopher://127.0.0.1:%d/%s%s" % (server.port, kind, selector)
    started = time.monotonic()
    with Program([url], timeout=TIMEOUT) as p:
        p.child.delaybeforesend = None  # pexpect's pause before each key would count
        p.wait_until(lambda p: on_screen(p, "HEAD-01"), timeout=TIMEOUT, what="the first screen")
        first = time.monotonic() - started
        end = timed(p, "end", lambda p: on_screen(p, "TAIL-30"))
        home = timed(p, "home", lambda p: on_screen(p, "HEAD-01") and not on_screen(p, "TAIL-30"))
        if kind == "0":
            page = timed(p, "pgdn", lambda p: p.row(3).startswith("║HEAD-23"))
        else:  # the first link is below the view: Down scrolls one row
            page = timed(p, "down", lambda p: "HEAD-01" in p.row(3))
        esc = timed(p, "esc", lambda p: "You are going to quit" in p.dump())
        peak = peak_memory(p.child.pid)
    return first, end, home, page, esc, peak


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/tmarten")
    parser.add_argument("--size", type=int, default=512, help="MiB of each page")
    parser.add_argument("--quick", action="store_true", help="64 MiB pages")
    parser.add_argument("--only", help="the shapes whose names hold this")
    args = parser.parse_args()
    os.environ["TMARTEN"] = os.path.abspath(args.binary)
    size = (64 if args.quick else args.size) * MiB
    print("%-18s %8s %8s %8s %9s %7s %9s %9s %9s %9s %6s" % (
        "shape", "MiB", "first s", "End s", "wc -l s", "x wc", "Home ms", "PgDn ms",
        "Esc ms", "peak MiB", "x page"))
    with tempfile.TemporaryDirectory() as folder:
        for name, kind, make in shapes(size):
            if args.only and args.only not in name:
                continue
            path = os.path.join(folder, "page")
            data = make()
            with open(path, "wb") as f:
                f.write(data)
            length = len(data)
            del data
            wc = wc_lines(path)
            with GopherServer({"/page": File(path)}) as server:
                first, end, home, page, esc, peak = run_shape(server, "/page", kind)
            print("%-18s %8.1f %8.3f %8.3f %9.4f %7.1f %9.1f %9.1f %9.1f %9.1f %6.2f" % (
                name, length / MiB, first, end, wc, end / wc, home * 1000, page * 1000,
                esc * 1000, peak / MiB, peak / length))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
