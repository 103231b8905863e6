# A window that changes size while the program runs: the page is laid out
# again from memory at each size, keeping its place, without a new request;
# an open dialog keeps what was typed, over the page it was opened on; the
# boxes of a fetch follow at once; a window too small shows the too-small
# line until it is big enough again.
import pytest

from fixtures.gopher_server import File, GopherServer, Slow
from fixtures.loopback import Blackhole
from fixtures.screen import KEYS, Program
from screen.browsing import field_shows, press, type_field, wait_message

SIZES = [(60, 20), (140, 45), (100, 30)]

LONG_INFO = b"i" + b"a long information line that wraps " * 5 + b"\t\th\t1\r\n"
MENU = LONG_INFO + b"".join(b"0Link %02d\t/t%02d\t127.0.0.1\t70\r\n" % (n, n)
                            for n in range(1, 61)) + b".\r\n"
TEXT = b"".join(b"Line %03d " % n + b"word " * (n % 31) + b"\r\n" for n in range(1, 201))


def frame_is_whole(p):
    """Title, address bar, borders and status line fill this very size."""
    c, r = p.cols, p.rows
    return (p.row(1).strip() == "Tallowmarten v0.83" and
            p.row(2).startswith("╔ [gopher://") and p.row(2).endswith("] ╗") and
            all(p.row(y)[0] == "║" and p.row(y)[c - 1] in "║↑░↓ " for y in range(3, r)) and
            p.row(r).endswith(" (F1 for Help) ") and "too small" not in p.dump())


def bar_text(p):
    """The text on the selection bar, None when none is drawn."""
    row = next((y for y in range(3, p.rows) if p.cell(y, 3)[2] == 2), None)
    return row and p.row(row)[2:].split("  ")[0]


@pytest.fixture
def site():
    with GopherServer({"/m": MENU, "/t": TEXT}) as srv:
        yield srv


def test_a_menu_follows_each_size_keeping_the_selected_link(site):
    with Program(["127.0.0.1:%d/1/m" % site.port], cols=100, rows=30) as p:
        p.wait_until(lambda p: bar_text(p) == "[TXT] Link 01", what="the menu")
        for _ in range(40):
            press(p, "down")
        p.wait_until(lambda p: bar_text(p) == "[TXT] Link 41", what="link 41")
        for cols, rows in SIZES:
            p.resize(cols, rows)
            p.wait_until(lambda p: frame_is_whole(p) and bar_text(p) == "[TXT] Link 41" and
                         "/0/t41" in p.row(rows), what="the menu at %dx%d" % (cols, rows))
            words = p.row(3)[2:] + p.row(4)[2:]
            assert words.split()[:3] == ["a", "long", "information"] or \
                p.row(3).startswith("║ [TXT] Link "), p.dump()
        press(p, "down")
        p.wait_until(lambda p: bar_text(p) == "[TXT] Link 42", what="keys go on")
        assert site.requests == [b"/m\r\n"]


def test_a_text_follows_each_size_keeping_its_top_line(site):
    with Program(["127.0.0.1:%d/0/t" % site.port], cols=100, rows=30) as p:
        p.wait_until(lambda p: p.row(3).startswith("║Line 001 "), what="the text")
        for _ in range(3):
            press(p, "pgdn")
        # Down until a line of its own is on top, far from the start.
        p.wait_until(lambda p: p.row(3).startswith("║Line 06"), what="the fourth page")
        while not p.row(3).startswith("║Line 061 "):
            before = p.row(3)
            press(p, "down")
            p.wait_until(lambda p: p.row(3) != before, what="a line down")
        for cols, rows in SIZES:
            p.resize(cols, rows)
            p.wait_until(lambda p: frame_is_whole(p) and p.row(3).startswith("║Line 061 ") and
                         "File size:" in p.row(rows), what="the text at %dx%d" % (cols, rows))
            # Line 61 holds 30 words: on three rows at 60 columns, else on two.
            assert p.row(4).startswith("║word ") and \
                p.row(5).startswith("║word ") == (cols == 60), p.dump()
        assert site.requests == [b"/t\r\n"]


def test_a_window_too_small_shows_so_until_it_is_big_enough():
    with GopherServer({"/m": MENU}) as srv, \
            Program(["127.0.0.1:%d/1/m" % srv.port]) as p:
        p.wait_until(lambda p: bar_text(p) == "[TXT] Link 01", what="the menu")
        p.resize(30, 10)
        p.wait_for("The terminal is too small.")
        press(p, "down")
        p.resize(50, 20)
        p.wait_until(lambda p: frame_is_whole(p) and bar_text(p) == "[TXT] Link 01",
                     what="the menu at 50x20")


def test_a_dialog_keeps_what_was_typed(program):
    with GopherServer({"/find": b"iFound it\t\th\t1\r\n.\r\n"}) as srv:
        srv.routes["/m"] = b"7Search\t/find\t127.0.0.1\t%d\r\n.\r\n" % srv.port
        p = program(["127.0.0.1:%d/1/m" % srv.port])
        p.wait_until(lambda p: bar_text(p) == "[QRY] Search", what="the menu")
        press(p, "enter")
        p.wait_for("Enter a query")
        for key in "gopher":
            press(p, key)
        p.wait_for("gopher")
        p.resize(70, 24)
        p.wait_until(lambda p: "Enter a query" in p.dump() and "gopher" in p.dump() and
                     p.row(2).endswith("] ╗"), what="the dialog at 70x24")
        press(p, "s")
        press(p, "enter")
        p.wait_for("Found it")
        assert srv.requests[-1] == b"/find\tgophers\r\n"


def test_a_huge_window_shows_the_page_in_its_top_left_thousand_cells(site):
    # 65535 x 65535 cells would overflow the grids' size; the window shows
    # a screen of 1000 x 1000 at its top left and the program goes on.
    with Program(["127.0.0.1:%d/0/t" % site.port], cols=1000, rows=1000,
                 window=(65535, 65535), timeout=30) as p:
        p.wait_until(lambda p: frame_is_whole(p) and p.row(3).startswith("║Line 001 "),
                     timeout=20, what="the text at 1000x1000")
        p.child.setwinsize(40000, 500)
        p.wait_until(lambda p: p.row(3).startswith("║Line 001 ") and
                     p.row(1000)[:500].endswith(" (F1 for Help) ") and
                     p.row(999)[499] == "║" and p.row(999)[500:].strip() == "",
                     timeout=20, what="the text at 500x1000")
        p.send(KEYS["esc"])
        p.wait_for("You are going to quit")
        p.send("y")
        assert p.wait_exit(20) == 0


@pytest.mark.parametrize("kind", ["1", "0"])
def test_escape_is_answered_while_a_page_of_empty_lines_is_laid_out_again(tmp_path, kind):
    # 128 MiB of line feeds: the first screen at each size shows before the
    # whole page is laid out, and keys are read while the rest is.
    page = tmp_path / "page"
    with open(page, "wb") as f:
        f.write(b"\n" * (128 << 20))
    first_row = "║ (The server sent a malformed item here)" if kind == "1" else "║ "
    with GopherServer({"/p": File(str(page))}) as srv, \
            Program(["127.0.0.1:%d/%s/p" % (srv.port, kind)], cols=100, rows=30) as p:
        p.wait_until(lambda p: frame_is_whole(p) and p.row(4).startswith(first_row) and
                     p.cell(3, 100)[0] == "↑", timeout=30, what="the first screen")
        p.resize(60, 20)
        p.wait_until(lambda p: frame_is_whole(p) and p.row(4).startswith(first_row) and
                     p.cell(3, 60)[0] == "↑", timeout=30, what="the first screen at 60x20")
        p.send(KEYS["esc"])
        p.wait_for("You are going to quit", timeout=10)
        p.send("y")
        assert p.wait_exit(10) == 0


def box_in_the_middle(p, start, width):
    """A one-line box whose text, width cells, begins with start, in the
    middle of this size, and that text nowhere else."""
    row, col = (p.rows - 1) // 2, (p.cols - width) // 2 + 1
    return p.row(row)[col - 1:].startswith(start) and p.dump().count(start) == 1


@pytest.mark.parametrize("kind", ["connecting", "downloading"])
def test_the_boxes_of_a_fetch_follow_a_resize_at_once(kind):
    with Blackhole() as hole, \
            GopherServer({"/slow": Slow(b"x" * 4000, piece=500, delay=0.5)}) as srv:
        if kind == "connecting":
            locator, start, width = "127.0.0.1:%d/0/" % hole.port, "Connecting to 127.0.0.1...", 26
        else:
            locator, start, width = "127.0.0.1:%d/0/slow" % srv.port, "Downloading... [", 28
        with Program([locator]) as p:
            p.wait_for(start)
            for cols, rows in [(100, 30), (60, 20)]:
                p.resize(cols, rows)
                p.wait_until(lambda p: p.row(2).endswith("╗") and
                             box_in_the_middle(p, start, width),
                             timeout=3, what="the box at %dx%d" % (cols, rows))
            p.send(KEYS["esc"])


MENU_WITH_DIALOGS = (b"iA menu line\t\th\t1\r\n7Search\t/find\t127.0.0.1\t%d\r\n"
                     b"9File\t/file\t127.0.0.1\t%d\r\n.\r\n")


@pytest.mark.parametrize("link, field", [("search", (10, 23)), ("download", (13, 23))])
def test_the_page_is_drawn_again_under_a_dialog(tmp_path, link, field):
    cwd = str(tmp_path) + "/"
    with GopherServer({"/find": b"iFound it\t\th\t1\r\n.\r\n", "/file": b"bytes"}) as srv:
        srv.routes["/m"] = MENU_WITH_DIALOGS % (srv.port, srv.port)
        with Program(["127.0.0.1:%d/1/m" % srv.port], cwd=cwd) as p:
            p.wait_until(lambda p: bar_text(p) == "[QRY] Search", what="the menu")
            if link == "download":
                press(p, "down")
                p.wait_until(lambda p: bar_text(p) == "[BIN] File", what="the file link")
            press(p, "enter")
            before = "" if link == "search" else cwd
            row, col = field
            p.wait_until(lambda p: field_shows(p, row, col, 36, before), what="the dialog")
            type_field(p, row, col, 36, before, "ab")
            p.resize(100, 30)
            # The dialog in the middle of the new size, over the menu.
            row, col = 30 // 2 - 5 + row - 7, col + 10
            p.wait_until(lambda p: field_shows(p, row, col, 36, before + "ab") and
                         p.row(4).startswith("║ A menu line ") and
                         "[QRY] Search" in p.row(5) and "[BIN] File" in p.row(6) and
                         p.row(2).endswith("] ╗"), what="the menu under the dialog")
            press(p, "enter")
            if link == "search":
                p.wait_for("Found it")
                assert srv.requests[-1] == b"/find\tab\r\n"
            else:
                wait_message(p, "The file has been downloaded successfully.")
                assert (tmp_path / "ab").read_bytes() == b"bytes"
