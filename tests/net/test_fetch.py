# The fetch as the interactive user meets it: the progress box while bytes
# trickle in, Escape to give up on a silent server or a connect that hangs, a
# connection that cannot be made, downloads cut short, and a closed standard
# output.
import os
import resource
import signal
import time

import pexpect

from fixtures.gopher_server import GopherServer, Reset, Slow, Stall, Stream
from fixtures.screen import Program, binary
from fixtures.loopback import Blackhole, free_port
from fixtures.saves import bytes_written
from screen.browsing import field_shows, press, type_field, wait_message

BOX_TEXT = (14, 4)   # yellow on blue


def box_cells(p, text):
    """The colours of text where it stands on the screen."""
    for row in range(1, p.rows + 1):
        col = p.row(row).find(text)
        if col != -1:
            return {p.cell(row, col + 1 + k)[1:] for k in range(len(text))}
    raise AssertionError("%r not on screen\n%s" % (text, p.dump()))


def test_progress_box_counts_the_bytes_as_they_arrive():
    page = b"x" * 2000
    with GopherServer({"/page": Slow(page, piece=500, delay=0.7)}) as srv:
        with Program(["gopher://127.0.0.1:%d/0/page" % srv.port]) as p:
            p.wait_for("Downloading... [500 bytes]  ", timeout=5)
            assert box_cells(p, "Downloading... [500 bytes]") == {BOX_TEXT}
            p.wait_for("Downloading... [1000 bytes] ", timeout=5)
            p.wait_for("Downloading... [1.46 KiB]   ", timeout=5)
            p.wait_for("File size: 1.95 KiB", timeout=5)


def test_escape_gives_up_on_a_silent_server():
    with GopherServer({"/silent": Stall()}) as srv:
        with Program(["gopher://127.0.0.1:%d/0/silent" % srv.port]) as p:
            p.wait_for("Waiting for data from 127.0.0.1...", timeout=5)
            assert srv.wait_requests(1)
            p.send(b"\x1b")
            p.wait_for("The transfer was interrupted.", timeout=3)


def test_refused_connection_ends_the_program():
    port = free_port()
    with Program(["gopher://127.0.0.1:%d/0/" % port]) as p:
        assert p.wait_exit(timeout=30) == 1
        assert b"Network error: Failed connection" in p.output()


def test_escape_gives_up_a_connect_that_hangs():
    with Blackhole() as hole:
        with Program(["gopher://127.0.0.1:%d/0/" % hole.port]) as p:
            p.wait_for("Connecting to 127.0.0.1...", timeout=5)
            time.sleep(0.3)
            p.send(b"\x1b")
            wait_message(p, "The transfer was interrupted. Showing what has arrived. "
                            "Press any key...", timeout=3)
            press(p, " ")
            p.wait_until(lambda p: "File size: 0.00 KiB" in p.row(25), what="the empty text")
            press(p, "esc")
            p.wait_for("Are you sure?")
            p.send("y")
            assert p.wait_exit() == 0


def test_closed_standard_output_is_never_taken_by_the_socket():
    with GopherServer({"": b"iA menu\t\th\t1\r\n.\r\n"}) as srv:
        child = pexpect.spawn("/bin/sh", ["-c", 'exec "$0" "$@" >&-', binary(),
                                          "gopher://127.0.0.1:%d/1" % srv.port],
                              env=dict(os.environ, TERM="xterm"), timeout=10)
        try:
            assert srv.wait_requests(1)
            time.sleep(0.5)
            child.send(b"\x1b")
            time.sleep(0.5)
            child.send(b"y")
            child.expect(pexpect.EOF)
        finally:
            child.close(force=True)
        assert child.exitstatus == 0
        assert srv.requests == [b"\r\n"]


def test_a_download_cut_by_a_reset_or_a_signal_keeps_no_file(tmp_path):
    routes = {"/reset": Reset(b"x" * 100000), "/slow": Slow(b"y" * 4096, piece=512, delay=0.3)}
    cwd = str(tmp_path) + "/"
    with GopherServer(routes) as srv:
        for selector in ["/reset", "/slow"]:
            with Program(["127.0.0.1:%d/9%s" % (srv.port, selector)], cwd=cwd) as p:
                p.wait_until(lambda p: field_shows(p, 13, 23, 36, cwd), what="download dialog")
                type_field(p, 13, 23, 36, cwd, "out")
                press(p, "enter")
                if selector == "/reset":
                    wait_message(p, "The transfer was interrupted. The file was not saved. "
                                    "Press any key...", timeout=10)
                else:
                    wait_message(p, "Downloading... [1.50 KiB]")
                    assert bytes_written(p.child.pid, tmp_path) > 0  # the file under way
                    p.kill(signal.SIGTERM)
                    assert p.wait_exit() == -signal.SIGTERM
                assert os.listdir(tmp_path) == [], selector


def test_a_download_goes_to_its_file_as_it_arrives(tmp_path):
    """An endless stream fills the file until the file size limit stops it;
    held in memory first, it would never reach the file. The limit is a
    write failure, not the end of the program (SIGXFSZ left at its default,
    which python itself ignores)."""
    def limits():
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (64 << 20, 64 << 20))

    cwd = str(tmp_path) + "/"
    with GopherServer({"/endless": Stream()}) as srv:
        with Program(["127.0.0.1:%d/9/endless" % srv.port], cwd=cwd, timeout=30,
                     preexec_fn=limits) as p:
            p.wait_until(lambda p: field_shows(p, 13, 23, 36, cwd), what="download dialog")
            type_field(p, 13, 23, 36, cwd, "out")
            press(p, "enter")
            wait_message(p, "An error condition occurred. The file could not be saved. "
                            "Press any key...", timeout=30)
            assert os.listdir(tmp_path) == []
            press(p, " ")
            locator = "127.0.0.1:%d/9/endless" % srv.port
            p.wait_until(lambda p: field_shows(p, 2, 13, 65, locator), what="address prompt")
