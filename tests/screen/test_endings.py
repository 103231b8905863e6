# Endings the program does not choose: an allocation failure, and signals
# such as SIGUSR1 or SIGSEGV, give the terminal back before the program ends
# as the signal ends it; Ctrl-Z gives it back and, after fg, the program
# takes the keyboard again and draws its whole screen again.
import os
import signal
import time

import pexpect
import pytest

from fixtures.gopher_server import File, GopherServer
from fixtures.screen import KEYS, binary
from screen.test_signals import Feed
from screen.test_terminal import program_pid, settings_around, stopped_in_job_shell


def run_in_shell(args, limit=None):
    """The program, under a memory limit if given, between two "stty -a"."""
    env = dict(os.environ, TERM="xterm-256color", TMARTEN=binary())
    limited = "prlimit --as=%d -- " % limit if limit else ""
    script = 'stty -a; echo =====; %s"$TMARTEN" "$@"; echo "ended $?"; stty -a' % limited
    return pexpect.spawn("/bin/sh", ["-c", script, "sh"] + list(args), env=env,
                         dimensions=(25, 80), timeout=20)


@pytest.mark.parametrize("sig", [signal.SIGUSR1, signal.SIGALRM, signal.SIGSEGV, signal.SIGXCPU],
                         ids=["USR1", "ALRM", "SEGV", "XCPU"])
def test_a_fatal_signal_gives_the_terminal_back(sig):
    shell = run_in_shell([])
    try:
        def end(shell):
            shell.expect(b"gopher://")
            time.sleep(0.2)
            os.kill(program_pid(shell), sig)
        before, after, code = settings_around(shell, end)
    finally:
        shell.close(force=True)
    assert code == 128 + sig
    assert b"-icanon" not in before and after == before


@pytest.mark.skipif("ASAN_OPTIONS" in os.environ,
                    reason="AddressSanitizer needs more address space than the limit")
def test_an_allocation_failure_gives_the_terminal_back(tmp_path):
    # The passes that convert a page of 64 MiB need more than the limit allows.
    page = tmp_path / "page"
    with open(page, "wb") as f:
        f.write(b"<p>word " * (8 << 20))
    with GopherServer({"/h": File(str(page))}) as srv:
        shell = run_in_shell(["127.0.0.1:%d/h/h" % srv.port], limit=250 << 20)
        try:
            before, after, code = settings_around(shell, lambda shell: None)
        finally:
            shell.close(force=True)
    assert code == 128 + signal.SIGABRT
    assert after == before


def test_after_a_stop_the_whole_screen_is_drawn_again():
    feed = Feed()
    shell = stopped_in_job_shell()
    shell.logfile_read = feed
    screen = feed.screen
    try:
        shell.sendline(b"echo shell was here; fg")
        shell.expect(b"shell was here")
        deadline = time.monotonic() + 5
        while True:
            try:
                shell.read_nonblocking(65536, timeout=0.3)
            except pexpect.TIMEOUT:
                pass
            shown = "\n".join(screen.display)
            if ("shell was here" not in shown and "ready>" not in shown and
                    screen.display[0].strip() == "Tallowmarten v0.83" and
                    screen.display[1].startswith("╔ [gopher://")):
                break
            assert time.monotonic() < deadline, shown
        shell.send(KEYS["esc"])
        shell.expect(b"Are you sure")
        shell.send("y")
        shell.expect(b"See you later!")
    finally:
        shell.close(force=True)
