# The fetch as the interactive user meets it: the progress box while bytes
# trickle in, Escape to give up on a silent server, and a connection that
# cannot be made.
from fixtures.gopher_server import GopherServer, Slow, Stall
from fixtures.screen import Program
from fixtures.loopback import free_port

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
