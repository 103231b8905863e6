# Signals in every state a user can be in: a menu, the text reader, a dialog,
# the quit question, a fetch under way. SIGINT, SIGTERM and SIGHUP end the
# program and give the terminal back as it was (settings, cursor, colours);
# SIGWINCH changes nothing and the program goes on. A stop (Ctrl-Z, SIGSTOP)
# during a connect holds the program at once, and once continued the
# connect goes on where it was.
import os
import select
import signal
import socket
import time

import pexpect
import pyte
import pytest

from fixtures.gopher_server import GopherServer, Stall
from fixtures.screen import binary
from screen.test_terminal import program_pid, run_in_shell

MENU = (b"7Search here\t/find\t127.0.0.1\t%d\r\n0A text\t/text\t127.0.0.1\t%d\r\n"
        b"9A file\t/file\t127.0.0.1\t%d\r\n.\r\n")


class Feed:
    """What the shell writes, as a terminal shows it."""

    def __init__(self):
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.ByteStream(self.screen)

    def write(self, data):
        self.stream.feed(data)

    def flush(self):
        pass


@pytest.fixture
def site():
    routes = {"/text": b"Some text\r\n", "/stall": Stall(), "/late": Stall(1.5, b"iLate\r\n")}
    with GopherServer(routes) as srv:
        srv.routes["/menu"] = MENU % (srv.port, srv.port, srv.port)
        yield srv


def menu(shell):
    shell.expect(b"Search here")


def reader(shell):
    menu(shell)
    time.sleep(0.2)
    shell.send(b"\x1b[B")
    time.sleep(0.2)
    shell.send(b"\r")
    shell.expect(b"Some text")


def query_dialog(shell):
    menu(shell)
    time.sleep(0.2)
    shell.send(b"\r")
    shell.expect(b"Enter a query")


def download_dialog(shell):
    menu(shell)
    for key in (b"\x1b[B", b"\x1b[B", b"\r"):
        time.sleep(0.2)
        shell.send(key)
    shell.expect(b"Download a file")


def quit_question(shell):
    menu(shell)
    time.sleep(0.2)
    shell.send(b"\x1b")
    shell.expect(b"Are you sure")


def fetching(shell):
    shell.expect(b"Waiting for data from")


@pytest.mark.parametrize("selector, reach, sig", [
    ("/menu", menu, signal.SIGINT),
    ("/menu", reader, signal.SIGTERM),
    ("/menu", query_dialog, signal.SIGHUP),
    ("/menu", download_dialog, signal.SIGINT),
    ("/menu", quit_question, signal.SIGTERM),
    ("/stall", fetching, signal.SIGHUP),
    ("/stall", fetching, signal.SIGINT),
], ids=["menu-INT", "reader-TERM", "query-HUP", "download-INT", "quit-TERM", "fetch-HUP",
        "fetch-INT"])
def test_a_signal_in_any_state_gives_the_terminal_back(site, selector, reach, sig):
    kind = "1" if selector == "/menu" else "0"
    shell = run_in_shell(["127.0.0.1:%d/%s%s" % (site.port, kind, selector)])
    feed = Feed()
    shell.logfile_read = feed
    try:
        shell.expect(b"=====")
        before = shell.before.split(b"stty -a")[-1].strip()
        reach(shell)
        time.sleep(0.2)
        os.kill(program_pid(shell), sig)
        shell.expect(rb"ended (\d+)\r\n")
        code = int(shell.match.group(1))
        shell.expect(pexpect.EOF)
        after = shell.before.strip()
    finally:
        shell.close(force=True)
    assert code == 128 + sig
    assert after == before
    screen = feed.screen
    assert not screen.cursor.hidden
    row = next(r for r in range(25) if "ended %d" % code in
               "".join(screen.buffer[r][c].data for c in range(80)))
    cells = [screen.buffer[row][c] for c in range(len("ended %d" % code))]
    assert all((c.fg, c.bg, c.bold, c.reverse) == ("default", "default", False, False)
               for c in cells)


def resize(shell, times=5):
    for n in range(times):
        shell.setwinsize(30 + n, 100 - n)
        time.sleep(0.05)


def test_resizes_during_a_fetch_and_in_a_menu_change_nothing(site):
    shell = run_in_shell(["127.0.0.1:%d/1/late" % site.port])
    try:
        shell.expect(b"Waiting for data from")
        resize(shell)
        shell.expect(b"Late")
        resize(shell)
        time.sleep(0.2)
        shell.send(b"\x1b")
        shell.expect(b"Are you sure")
        resize(shell)
        shell.send(b"y")
        shell.expect(rb"ended (\d+)\r\n")
        assert int(shell.match.group(1)) == 0
    finally:
        shell.close(force=True)


class SlowAccepter:
    """A gopher server whose connects hang until `open()`: its queue of
    handshakes is full, and nothing is accepted from it until then."""

    def __init__(self, routes):
        self.server = GopherServer(routes)
        listener = self.server._listener
        listener.listen(0)
        self.port = self.server.port
        self.fillers = []
        while len(self.fillers) < 8:
            s = socket.socket()
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", self.port))
            self.fillers.append(s)
            if select.select([], [s], [], 0.2)[1] == []:
                break

    def open(self):
        for s in self.fillers:
            s.close()
        self.server.__enter__()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for s in self.fillers:
            s.close()
        self.server.stop()


DOC = {"/doc": b"Reached after the stop\r\n"}


def state_of(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def wait_state(pid, state, timeout=5):
    deadline = time.monotonic() + timeout
    while state_of(pid) != state:
        assert time.monotonic() < deadline, "the program is not in state " + state
        time.sleep(0.01)


def job_shell():
    """An interactive bash, with job control, whose prompt is "ready> "."""
    env = dict(os.environ, TERM="xterm-256color", PS1="ready> ", HISTFILE="/dev/null",
               TMARTEN=binary())
    shell = pexpect.spawn("/bin/bash", ["--norc", "--noprofile", "-i"], env=env,
                          dimensions=(25, 80), timeout=10)
    shell.expect(b"ready> ")
    return shell


def test_ctrl_z_stops_a_connect_and_fg_goes_on_with_it():
    with SlowAccepter(DOC) as srv:
        shell = job_shell()
        try:
            shell.sendline('"$TMARTEN" 127.0.0.1:%d/0/doc' % srv.port)
            shell.expect(b"Connecting to 127.0.0.1")
            time.sleep(0.3)
            shell.send(b"\x1a")  # Ctrl-Z
            shell.expect(b"Stopped")
            shell.expect(b"ready> ")
            assert state_of(program_pid(shell)) == "T"
            srv.open()  # accepted while the program is stopped
            time.sleep(1)
            shell.sendline(b"fg")
            shell.expect(b"Reached after the stop")
            shell.send(b"\x1b")
            shell.expect(b"Are you sure")
            shell.send(b"y")
            shell.expect(b"ready> ")
        finally:
            shell.close(force=True)


def test_a_connect_stopped_by_sigstop_goes_on_when_continued(program):
    with SlowAccepter(DOC) as srv:
        p = program(["127.0.0.1:%d/0/doc" % srv.port])
        p.wait_for("Connecting to 127.0.0.1")
        time.sleep(0.3)
        p.kill(signal.SIGSTOP)
        wait_state(p.child.pid, "T")
        srv.open()
        time.sleep(1)
        p.kill(signal.SIGCONT)
        p.wait_for("Reached after the stop", timeout=10)


def test_ctrl_z_that_no_shell_could_continue_leaves_the_keyboard_to_the_program(program):
    # Started outside any job control, the program's group is orphaned: the
    # system drops the stop, and the program must go on as before.
    p = program()
    p.wait_for("gopher://")
    time.sleep(0.2)
    p.send(b"\x1a")
    time.sleep(0.5)
    assert state_of(p.child.pid) != "T"
    p.send(b"\x1b")
    p.wait_for("Are you sure?")
    p.send("y")
    assert p.wait_exit() == 0
