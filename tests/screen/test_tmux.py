# In a real terminal: tmux counts some characters otherwise than the
# program does (or draws nothing for them). A page of such characters drawn
# over a full page of other text keeps every row in place: no cell of the
# page before survives, the text after each character stands where it was
# drawn, and the frame's right border stands on every row.
import os
import shutil
import subprocess
import time

import pytest

from fixtures.gopher_server import GopherServer
from fixtures.screen import binary

COLS, ROWS = 80, 25

# Each sample and the cells the program gives it.
SAMPLES = [
    ("\u1112\u1161\u11ab\u1100\u1173\u11af", 4),     # Hangul syllables of jamo
    ("\U0001F468\u200d\U0001F469\u200d\U0001F467", 6),  # emoji joined by U+200D
    ("a\u200db", 2),                                   # U+200D between letters
    ("\u2764\ufe0f", 2),                               # emoji presentation selector
    ("1\ufe0f\u20e3", 2),                              # keycap
    ("\U0001FAF8\U0001FAF8\U0001FAF8", 6),             # newer than tmux's tables
    ("\U0001F44D\U0001F3FD", 4),                       # emoji and skin tone modifier
    ("\U0001F1EB\U0001F1F7", 2),                       # a flag's regional indicators
    ("\u231a", 2),                                     # emoji wide since Unicode 9
    ("\U0002EBF0", 1),                                 # unknown to the program's tables
    ("\u0378", 1),                                     # unassigned
    ("\u6f22\u5b57 ok", 7),                            # wide characters all agree on
]


def line(n, sample, width):
    dots = 78 - 4 - width - 2
    return "r%02d %s |%s" % (n, sample, "." * dots), dots


def pages(port):
    menu = "0Samples\t/s\t127.0.0.1\t%d\r\n" % port + "i%s\t\th\t1\r\n" % ("X" * 76) * 20
    text, rows = [], []
    for n, (sample, width) in enumerate((SAMPLES * 2)[:ROWS - 3]):
        shown, dots = line(n, sample, width)
        text.append(shown)
        rows.append((n, dots))
    return menu.encode(), "\r\n".join(text).encode(), rows


@pytest.fixture
def tmux(tmp_path):
    if not shutil.which("tmux"):
        pytest.skip("tmux is not installed (Debian package tmux)")
    name = "tmarten-test-%d" % os.getpid()
    env = dict(os.environ, LC_ALL="C.UTF-8", TMUX="")

    def run(*args):
        return subprocess.run(["tmux", "-u", "-L", name, "-f", "/dev/null"] + list(args),
                              env=env, capture_output=True, timeout=10, check=True,
                              text=True).stdout
    yield run
    subprocess.run(["tmux", "-L", name, "kill-server"], env=env, capture_output=True, timeout=10)


def capture(tmux):
    return tmux("capture-pane", "-p", "-N", "-t", "t").split("\n")[:ROWS]


def wait_for(tmux, test, what, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        shown = capture(tmux)
        if test(shown):
            return shown
        time.sleep(0.05)
    raise AssertionError("timed out waiting for %s\n%s" % (what, "\n".join(shown)))


def test_characters_tmux_counts_otherwise_keep_every_row_in_place(tmux):
    with GopherServer({}) as srv:
        menu, text, rows = pages(srv.port)
        srv.routes.update({"/": menu, "/s": text})
        command = "%s 127.0.0.1:%d/1/" % (binary(), srv.port)
        # tmux's own description where the system has it, else the older one
        term = "tmux-256color" if subprocess.run(["infocmp", "tmux-256color"], capture_output=True,
                                                 timeout=10).returncode == 0 else "screen"
        tmux("new-session", "-d", "-s", "t", "-x", str(COLS), "-y", str(ROWS),
             "env", "TERM=" + term, "sh", "-c", command)
        wait_for(tmux, lambda s: s[23].startswith("║ " + "X" * 76), "the full page")
        tmux("send-keys", "-t", "t", "Enter")
        shown = wait_for(tmux, lambda s: s[2 + len(rows) - 1].startswith("║r%02d" % (len(rows) - 1)),
                         "the samples")
        time.sleep(0.5)  # anything a late frame would still change
        shown = capture(tmux)
        report = "\n".join(shown)
        assert not any("X" in row for row in shown), report
        assert not any("\u200d" in row for row in shown), report
        for n, dots in rows:
            row = shown[2 + n]
            assert row.startswith("║r%02d " % n), report
            assert row.endswith(" |" + "." * dots + "║"), (n, report)
            middle = row[5:len(row) - dots - 3]
            assert not set(middle) & set("X.|║"), (n, report)
        for row in shown[2 + len(rows):24]:
            assert row.startswith("║") and row.endswith("║") and row[1:-1].strip() == "", report
