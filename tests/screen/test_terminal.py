# The real terminal as a user meets it: the theme's colours as the terminal
# shows them, the keyboard given back however the program ends, and plain
# text where no terminal can be driven.
import os
import re
import signal
import socket
import subprocess
import time

import pexpect
import pyte
import pytest

from fixtures.gopher_server import GopherServer
from fixtures.screen import KEYS, _Screen, binary
from screen.browsing import press


def start_prompt(program, **kwargs):
    p = program(**kwargs)
    p.wait_until(lambda p: "gopher://" in p.row(2), timeout=10, what="the address prompt")
    return p


# term, colours of the address bar's "gopher://" and its dots: bright
# backgrounds exist only where the terminal has 16 colours; on eight the bar
# is shown in reverse, so it stands apart from the blue work area below it.
@pytest.mark.parametrize("term, address, dots", [
    ("xterm-256color", (15, 9), (7, 9)),
    ("xterm", (9, 7), (1, 7)),
])
def test_theme_colours_reach_the_screen(program, term, address, dots):
    p = start_prompt(program, term=term)
    assert p.cell(1, 1)[1:] == (14, 6), p.dump()          # title: yellow on brown
    assert p.cell(2, 1) == ("╔", 3, 0)                     # frame: cyan on black
    assert p.cell(2, 4) == ("g",) + address
    assert p.cell(2, 20) == (".",) + dots
    assert p.cell(12, 40)[2] == 1                          # work area on blue
    assert p.cell(25, 80)[2] == 3                          # status line to the last cell
    # the last cell did not scroll the screen
    assert p.row(1).strip() == "Tallowmarten v0.83"
    assert p.row(2).startswith("╔ [gopher://")


def test_the_last_cell_goes_in_by_insertion_where_writing_it_would_scroll(program):
    # This terminal wraps, and so scrolls, as soon as its last cell is
    # written: the cell is written to its left and a blank inserted before it.
    p = start_prompt(program, term="ansi")
    assert p.cell(25, 79) == (" ", 0, 3) and p.cell(25, 80) == (" ", 0, 3), p.dump()
    assert p.row(1).strip() == "Tallowmarten v0.83"


MENU = b"0First\t/a\t127.0.0.1\t70\r\n0Second\t/b\t127.0.0.1\t70\r\niAbout\t\th\t1\r\n.\r\n"


def test_without_colours_bars_lines_and_fields_stand_out_and_the_page_does_not(program):
    with GopherServer({"/m": MENU}) as srv:
        p = program(["127.0.0.1:%d/1/m" % srv.port], term="vt100")
        reverse = lambda row, col: p.screen.buffer[row - 1][col - 1].reverse
        bar_on = lambda row: all(reverse(row, c) for c in range(2, 80))
        p.wait_until(lambda p: "First" in p.row(4) and bar_on(4), what="the bar on the first link")
        assert not any(reverse(r, c) for r in (5, 6, 12) for c in range(1, 81)), p.dump()
        assert not reverse(4, 1) and not reverse(4, 80), "the frame is no bar"
        assert all(reverse(1, c) and reverse(25, c) for c in range(1, 81)), "title and status"
        underlined = lambda row, col: p.screen.buffer[row - 1][col - 1].underscore
        assert all(reverse(2, c) and underlined(2, c) for c in range(2, 80)), "the address field"
        assert not underlined(4, 3)
        press(p, "down")
        p.wait_until(lambda p: bar_on(5) and not any(reverse(4, c) for c in range(1, 81)),
                     what="the bar on the second link")
        press(p, "esc")
        p.wait_for("Are you sure?")
        row = next(r for r in range(3, 25) if "Are you sure?" in p.row(r))
        col = p.row(row).index("Are you sure?") + 1
        assert reverse(row, col), "a box stands out from the page"


def sgr_parameters(data):
    """The numbers of every SGR sequence sent, one list a sequence."""
    return [[int(n) for n in m.group(1).split(b";") if n] or [0]
            for m in re.finditer(rb"\x1b\[([0-9;]*)m", data)]


def browse_and_quit(p):
    """Down, Up, the quit question declined, then asked again and answered."""
    p.wait_until(lambda p: "First" in p.row(4), what="the menu")
    for key, link in (("down", "/0/b"), ("up", "/0/a")):
        press(p, key)
        p.wait_until(lambda p: link in p.row(25), what="the status of %s" % link)
    press(p, "esc")
    p.wait_for("Are you sure?")
    press(p, "n")
    p.wait_until(lambda p: "Are you sure?" not in p.dump(), what="the menu again")
    press(p, "esc")
    p.wait_for("Are you sure?")
    press(p, "y")
    assert p.wait_exit() == 0


# The descriptions' delays are for real terminals on slow lines: an emulator
# gets none of their pad bytes, and an attribute change stays one sequence.
@pytest.mark.parametrize("term", ["vt100", "vt220"])
def test_no_padding_is_sent_and_each_change_of_attributes_is_one_sequence(program, term):
    with GopherServer({"/m": MENU}) as srv:
        p = program(["127.0.0.1:%d/1/m" % srv.port], term=term)
        browse_and_quit(p)
        data = p.output()
        assert data.count(b"\0") == 0
        assert not re.search(rb"\x1b\[[0-9;]*m\x1b\[[0-9;]*m", data), "two SGR in a row"


def is_colour(n):
    return 30 <= n <= 49 or 90 <= n <= 107


# NO_COLOR set and not empty: drawn as on a terminal without colours, the
# same texts in the same places, the selection bar in reverse video.
def test_no_color_draws_without_colours_and_the_selection_stays_visible(program):
    with GopherServer({"/m": MENU}) as srv:
        shown = {}
        for no_color in ("1", ""):
            p = program(["127.0.0.1:%d/1/m" % srv.port], env={"NO_COLOR": no_color})
            p.wait_until(lambda p: "First" in p.row(4) and "/0/a" in p.row(25), what="the menu")
            shown[no_color] = [p.row(r) for r in range(1, 26)]
            coloured = any(is_colour(n) for sgr in sgr_parameters(p.output()) for n in sgr)
            assert coloured == (no_color == ""), no_color
        assert shown["1"] == shown[""]
        reverse = lambda row, col: p.screen.buffer[row - 1][col - 1].reverse
        p = program(["127.0.0.1:%d/1/m" % srv.port], env={"NO_COLOR": "1"})
        p.wait_until(lambda p: "First" in p.row(4) and all(reverse(4, c) for c in range(2, 80)),
                     what="the bar in reverse video")
        assert not any(reverse(5, c) for c in range(1, 81))
        press(p, "down")
        p.wait_until(lambda p: all(reverse(5, c) for c in range(2, 80)) and not reverse(4, 3),
                     what="the bar on the second link")
        assert not any(is_colour(n) for sgr in sgr_parameters(p.output()) for n in sgr)


def test_a_control_byte_is_one_mark_in_the_status_line_as_in_the_rows(program):
    # A tab as a link's type byte: the status line names the link with a
    # "?" in its place, and the help hint stays where it always is.
    with GopherServer({"/m": b"\tTabbed\t/sel\t127.0.0.1\t70\r\n"}) as srv:
        p = program(["127.0.0.1:%d/1/m" % srv.port])
        p.wait_until(lambda p: "Tabbed" in p.row(4), what="the menu")
        p.wait_until(lambda p: p.row(25).startswith(" URL: gopher://127.0.0.1/?/sel "),
                     what="the status line")
        assert p.row(25).endswith(" (F1 for Help) ")


class _FrameWatch(_Screen):
    """Counts the characters drawn outside a synchronized update once the
    first one has begun."""

    SYNC = 2026 << 5

    def __init__(self, *args):
        super().__init__(*args)
        self.frames = self.outside = 0

    def set_mode(self, *modes, **kwargs):
        if kwargs.get("private") and 2026 in modes:
            self.frames += 1
        super().set_mode(*modes, **kwargs)

    def draw(self, data):
        if self.frames and self.SYNC not in self.mode:
            self.outside += len(data)
        super().draw(data)


def test_each_frame_is_one_synchronized_update_and_a_key_that_changes_nothing_sends_nothing(
        program):
    with GopherServer({"/m": MENU}) as srv:
        p = program(["127.0.0.1:%d/1/m" % srv.port])
        p.screen = _FrameWatch(p.cols, p.rows)
        p.stream = pyte.Stream(p.screen)
        p.wait_until(lambda p: "First" in p.row(4) and p.cell(4, 3)[2] == 2, what="the menu")
        for key, row in (("down", 5), ("up", 4), ("down", 5)):
            press(p, key)
            p.wait_until(lambda p: p.cell(row, 3)[2] == 2, what="the bar on row %d" % row)
        press(p, "esc")
        p.wait_for("Are you sure?")
        press(p, "n")
        p.wait_until(lambda p: "Are you sure?" not in p.dump(), what="the page again")
        press(p, "home")
        p.wait_until(lambda p: p.cell(4, 3)[2] == 2, what="the bar on top")
        sent = len(p.output())
        press(p, "home")
        time.sleep(0.3)
        assert len(p.output()) == sent, "the key changed nothing and sent something"
        assert p.screen.frames >= 6 and p.screen.outside == 0
        assert _FrameWatch.SYNC not in p.screen.mode


def test_eight_colour_terminals_show_bright_foregrounds_bold(program):
    p = start_prompt(program, term="xterm")
    bold = lambda row, col: p.screen.buffer[row - 1][col - 1].bold
    assert bold(1, 1) and bold(2, 4)                       # yellow, white
    assert not bold(2, 20) and not bold(2, 1)              # light grey, cyan


def test_a_resized_terminal_keeps_the_program_going(program):
    p = start_prompt(program)
    p.child.setwinsize(30, 100)
    p.send(KEYS["esc"])
    p.wait_for("Are you sure?")
    p.send("y")
    assert p.wait_exit() == 0


def run_in_shell(args=(), term="xterm-256color"):
    """The program between two "stty -a" in a shell in a pty."""
    env = dict(os.environ, TERM=term, TMARTEN=binary())
    script = 'stty -a; echo =====; "$TMARTEN" "$@"; echo "ended $?"; stty -a'
    return pexpect.spawn("/bin/sh", ["-c", script, "sh"] + list(args), env=env,
                         dimensions=(25, 80), timeout=10)


def program_pid(shell):
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        with open("/proc/%d/task/%d/children" % (shell.pid, shell.pid)) as f:
            children = f.read().split()
        if children:
            return int(children[0])
        time.sleep(0.01)
    raise AssertionError("the program did not start")


def settings_around(shell, end):
    shell.expect(b"=====")
    before = shell.before.split(b"stty -a")[-1].strip()
    end(shell)
    shell.expect(rb"ended (\d+)\r\n")
    code = int(shell.match.group(1))
    shell.expect(pexpect.EOF)
    return before, shell.before.strip(), code


def kill_with(sig):
    def end(shell):
        shell.expect(b"gopher://")
        time.sleep(0.2)
        os.kill(program_pid(shell), sig)
    return end


def quit_with_yes(shell):
    shell.expect(b"gopher://")
    shell.send(KEYS["esc"])
    shell.expect(b"Are you sure")
    shell.send("y")


@pytest.mark.parametrize("end, code", [
    (kill_with(signal.SIGINT), 128 + signal.SIGINT),
    (kill_with(signal.SIGTERM), 128 + signal.SIGTERM),
    (kill_with(signal.SIGHUP), 128 + signal.SIGHUP),
    (quit_with_yes, 0),
], ids=["SIGINT", "SIGTERM", "SIGHUP", "quit"])
def test_every_ending_gives_the_terminal_settings_back(end, code):
    shell = run_in_shell()
    try:
        before, after, status = settings_around(shell, end)
    finally:
        shell.close(force=True)
    assert status == code
    assert b"icanon" in before and b"echo" in before
    assert after == before


def test_a_connection_failure_gives_the_terminal_settings_back():
    # A bound port that does not listen refuses every connection.
    with socket.socket() as refusing:
        refusing.bind(("127.0.0.1", 0))
        port = refusing.getsockname()[1]
        shell = run_in_shell(["gopher://127.0.0.1:%d/1/" % port])
        try:
            before, after, status = settings_around(shell, lambda shell: None)
        finally:
            shell.close(force=True)
    assert status == 1
    assert after == before


def stopped_in_job_shell():
    """An interactive bash that started the program and stopped it with
    Ctrl-Z: its prompt "ready> " is back."""
    env = dict(os.environ, TERM="xterm-256color", PS1="ready> ", HISTFILE="/dev/null")
    shell = pexpect.spawn("/bin/bash", ["--norc", "--noprofile", "-i"], env=env,
                          dimensions=(25, 80), timeout=10)
    shell.expect(b"ready> ")
    shell.sendline(binary())
    shell.expect(b"gopher://")
    time.sleep(0.2)
    shell.send(b"\x1a")  # Ctrl-Z
    shell.expect(b"ready> ")
    return shell


def test_a_stopped_program_gets_its_keyboard_back_when_continued():
    shell = stopped_in_job_shell()
    try:
        shell.sendline('fg; echo "ended $?"')
        time.sleep(0.5)
        shell.send(KEYS["esc"])
        shell.expect(b"Are you sure")
        shell.send("y")
        shell.expect(rb"ended (\d+)")
        assert shell.match.group(1) == b"0"
    finally:
        shell.close(force=True)


def assert_plain(data):
    assert data, "nothing was written"
    assert b"\x1b" not in data and b"\x9b" not in data, data[:400]


# Without a description each frame is written whole as plain lines, each
# ending in CR LF, so no two rows ever run together; keys still work.
@pytest.mark.parametrize("term", ["dumb", "no-such-terminal"])
def test_without_a_description_each_frame_is_plain_lines(program, term):
    with GopherServer({"/m": MENU}) as srv:
        p = program(["127.0.0.1:%d/1/m" % srv.port], term=term)
        p.wait_until(lambda p: b"URL: gopher://127.0.0.1/0/a" in p.output(), what="the menu")
        press(p, "down")
        p.wait_until(lambda p: b"URL: gopher://127.0.0.1/0/b" in p.output(), what="the second link")
        press(p, "esc")
        p.wait_until(lambda p: b"Are you sure?" in p.output(), what="the quit question")
        press(p, "y")
        assert p.wait_exit() == 0
        data = p.output()
        assert_plain(data)
        lines = data.decode().split("\r\n")
        assert all("\r" not in line and "\n" not in line and len(line) <= 80 for line in lines)
        titles = [n for n, line in enumerate(lines) if line.strip() == "Tallowmarten v0.83"]
        assert len(titles) >= 3
        assert all(b - a == 25 for a, b in zip(titles, titles[1:]))
        frames = [lines[n:n + 25] for n in titles]
        assert frames[0][1].startswith("╔ [gopher://127.0.0.1:%d/1/m." % srv.port)
        assert any(line.startswith("║ [TXT] First ") and line.endswith("║")
                   for f in frames for line in f)
        assert any(line.startswith(" URL: gopher://127.0.0.1/0/b ") for f in frames for line in f)
        assert lines[-2:] == ["See you later!", ""]


@pytest.mark.parametrize("term", [None, "no-such-terminal", "vt52"],
                         ids=["unset", "unknown", "no-automatic-margins"])
def test_without_a_usable_terminal_the_program_writes_plain_text(program, term):
    p = program(term=term)
    p.wait_until(lambda p: b"gopher://" in p.output(), timeout=10, what="the address prompt")
    p.send(KEYS["esc"])
    p.wait_until(lambda p: b"Are you sure" in p.output(), timeout=5, what="the quit question")
    p.send("y")
    assert p.wait_exit() == 0
    assert_plain(p.output())


def test_a_keyboard_that_ends_ends_the_program_with_1():
    env = dict(os.environ, TERM="xterm-256color", TMARTEN=binary())
    shell = pexpect.spawn("/bin/sh", ["-c", '"$TMARTEN" </dev/null; echo "ended $?"'], env=env,
                          dimensions=(25, 80), timeout=10)
    try:
        shell.expect(rb"ended (\d+)")
        assert shell.match.group(1) == b"1"
    finally:
        shell.close(force=True)


def test_output_into_a_pipe_is_clean_lines():
    env = dict(os.environ, TERM="xterm-256color")
    done = subprocess.run([binary(), "--help"], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=10)
    assert done.returncode == 0
    assert_plain(done.stdout)
    assert b"\r" not in done.stdout
    assert b"\nUsage:\n" in done.stdout


def test_a_closed_output_does_not_kill_the_program():
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        done = subprocess.run([binary(), "--help"], stdin=subprocess.DEVNULL,
                              stdout=write_end, stderr=subprocess.DEVNULL, timeout=10)
    finally:
        os.close(write_end)
    assert done.returncode == 0
