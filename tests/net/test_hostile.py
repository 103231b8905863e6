# Servers and proxies that behave badly on purpose: resources far too big,
# lines without end, a connection reset in the middle of a text, a proxy
# header line of a megabyte. Each run ends with nothing lost and a clear
# outcome, and the program stays usable.
import subprocess

import pytest

from fixtures.gopher_server import File, GopherServer, Reset, Stream
from fixtures.proxy import ConnectProxy
from fixtures.screen import Program, binary
from screen.browsing import press, wait_message

BIG = 50 << 20


def quit_program(p):
    press(p, "esc")
    p.wait_for("Are you sure?", timeout=10)
    p.send("y")
    assert p.wait_exit(timeout=10) == 0


@pytest.fixture(scope="module")
def long_line(tmp_path_factory):
    """50 MiB without a line feed, as a text and as one menu information line."""
    folder = tmp_path_factory.mktemp("big")
    chunk = b"x" * (1 << 20)
    with open(folder / "text", "wb") as text, open(folder / "menu", "wb") as menu:
        menu.write(b"i")
        for _ in range(BIG >> 20):
            text.write(chunk)
            menu.write(chunk)
    return folder


# type, first row of the work area, row of the first piece, its left edge, the
# width of a piece, the status line
@pytest.mark.parametrize("kind, first, edge, width, status", [
    ("0", 3, "║", 78, " File size: %.2f KiB" % (BIG / 1024)),
    ("1", 4, "║ ", 76, " No selectable item found."),
])
def test_fifty_megabytes_without_a_line_feed_show_their_first_and_last_page(
        long_line, kind, first, edge, width, status):
    routes = {"/big": File(str(long_line / ("text" if kind == "0" else "menu")))}
    piece = edge + "x" * width
    with GopherServer(routes) as srv:
        with Program(["gopher://127.0.0.1:%d/%s/big" % (srv.port, kind)], timeout=60) as p:
            p.wait_until(lambda p: p.row(first).startswith(piece) and
                         p.row(24).startswith(piece) and p.row(25).startswith(status),
                         timeout=90, what="the first page")
            assert p.row(1).strip() == "Tallowmarten v0.83"
            press(p, "end")
            last = (edge + "x" * (BIG % width)).ljust(79)
            p.wait_until(lambda p: p.row(24).startswith(last) and p.row(23).startswith(piece),
                         timeout=30, what="the last page")
            quit_program(p)


def test_a_menu_of_a_million_lines_browses_to_its_end(tmp_path):
    menu = tmp_path / "menu"
    with open(menu, "wb") as f:
        f.write(b"".join(b"iLine %07d\t\th\t1\r\n" % n for n in range(1, 1000001)))
        f.write(b"0Last link\t/last\t127.0.0.1\t70\r\n.\r\n")
    with GopherServer({"/many": File(str(menu))}) as srv:
        with Program(["gopher://127.0.0.1:%d/1/many" % srv.port], timeout=60) as p:
            p.wait_until(lambda p: p.row(4).startswith("║ Line 0000001 ") and
                         p.row(24).startswith("║ Line 0000021 "), timeout=60,
                         what="the first page")
            press(p, "end")
            p.wait_until(lambda p: p.row(23).startswith("║ Line 1000000 ") and
                         p.row(24).startswith("║ [TXT] Last link "), timeout=30,
                         what="the last page")
            assert p.row(25).startswith(" URL: gopher://127.0.0.1/0/last ")
            quit_program(p)


def test_a_reset_in_the_middle_of_a_text_is_an_interruption_that_shows_what_arrived(tmp_path):
    lines = b"".join(b"Line %05d of a text cut short\r\n" % n for n in range(1, 20001))
    with GopherServer({"/cut": Reset(lines)}) as srv:
        with Program(["gopher://127.0.0.1:%d/0/cut" % srv.port]) as p:
            wait_message(p, "The transfer was interrupted. Showing what has arrived. "
                            "Press any key...", timeout=20)
            press(p, " ")
            p.wait_until(lambda p: p.row(3).startswith("║Line 00001 of a text cut short") and
                         p.row(25).startswith(" File size: "), timeout=20, what="the text")
            # All or part of it: whatever the reset left, shown from the start.
            size = float(p.row(25).split()[2])
            assert 0 < size <= len(lines) / 1024
            press(p, "pgdn")
            p.wait_for("Line 00023 of a text cut short")
            quit_program(p)


MEGABYTE_HEADER = (b"HTTP/1.0 200 Connection established\r\nX-Long: " + b"y" * (1 << 20) +
                   b"\r\nVia: fixture\r\n\r\n")


def test_a_megabyte_proxy_header_line_is_refused_unprinted(tmp_path):
    with ConnectProxy(MEGABYTE_HEADER, body=b"the resource") as proxy:
        done = subprocess.run([binary(), "gopher://gopher.example/0/doc",
                               "--proxy=127.0.0.1", "--proxyport=%d" % proxy.port,
                               "--saveto=out"], cwd=tmp_path, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)
    assert done.returncode == 1
    assert done.stdout.split(b"\n")[1:] == [
        b"Connecting to 127.0.0.1...", b"Waiting for data from 127.0.0.1...",
        b"Network error: proxy rejected request -> HTTP/1.0 200 Connection established", b""]
    assert list(tmp_path.iterdir()) == []


# The window ends as on any proxy failure, rather than show an empty page.
@pytest.mark.parametrize("reply", [MEGABYTE_HEADER, b"HTTP/1.1 200 OK\r\nVia: fixture\r\n"],
                         ids=["a megabyte line", "a close"])
def test_a_proxy_reply_without_its_end_ends_the_window_with_the_refusal(reply):
    with ConnectProxy(reply, body=b"iBehind the proxy\t\th\t1\r\n.\r\n") as proxy:
        with Program(["gopher://gopher.example/1/", "--proxy=127.0.0.1",
                      "--proxyport=%d" % proxy.port], timeout=30) as p:
            assert p.wait_exit(timeout=30) == 1
            assert p.row(1).startswith("Network error: proxy rejected request -> HTTP/1.")
            assert "Behind the proxy" not in p.dump()


def test_a_long_proxy_header_line_leaves_the_screen_to_the_menu():
    header = b"HTTP/1.0 200 OK\r\nX-Long: " + b"y" * 60000 + b"\r\nVia: fixture\r\n\r\n"
    body = b"iBehind the proxy\t\th\t1\r\n.\r\n"
    with ConnectProxy(header, body=body) as proxy:
        with Program(["gopher://gopher.example/1/", "--proxy=127.0.0.1",
                      "--proxyport=%d" % proxy.port], timeout=30) as p:
            p.wait_until(lambda p: p.row(4).startswith("║ Behind the proxy ") and
                         p.row(25).startswith(" No selectable item found."), timeout=30,
                         what="the menu")
            assert p.row(1).strip() == "Tallowmarten v0.83"
            assert p.row(2).startswith("╔ [gopher://gopher.example/1/...")
            assert all(p.row(r) == "║" + " " * 78 + "║" for r in range(5, 25)), p.dump()
            quit_program(p)


def test_an_endless_text_is_cut_at_a_gibibyte_and_its_first_page_shown():
    line = b"An endless text line of sixty-three bytes, and then another...\r\n"
    with GopherServer({"/endless": Stream(line * 1024)}) as srv:
        with Program(["gopher://127.0.0.1:%d/0/endless" % srv.port], timeout=120) as p:
            wait_message(p, "The page is too large to be held whole: only its first 1 GiB is "
                            "shown. The transfer was interrupted. Showing what has arrived. "
                            "Press any key...", timeout=120)
            press(p, " ")
            p.wait_until(lambda p: p.row(3).startswith("║" + line[:-2].decode()) and
                         p.row(25).startswith(" File size: 1048576.00 KiB"), timeout=60,
                         what="the first page")
            quit_program(p)
