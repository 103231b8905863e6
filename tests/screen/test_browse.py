# Browsing as a user meets it: menus, links and history, searches,
# downloads, the text and HTML views, the refusals, and a run against the
# real gopher server of the demo site.
import math
import os
import re
import socket
import subprocess
import time

import pytest

from fixtures.gopher_server import GopherServer, Slow
from fixtures.screen import Program, REPO
from fixtures.loopback import Blackhole, free_port
from screen.browsing import (boxes, farewell_in_program_colours, field_shows, press,
                             quit_saying_yes, shows_message, type_field, wait_message,
                             wait_message_gone)

TEXT = b"".join(b"Line %02d of the text\r\n" % n for n in range(1, 61))
BINARY = bytes(range(256)) * 4
PAGE = (b"<html><head><title>Hidden title</title></head>\n<body><p>Hello <b>world</b>"
        b"<br>a &amp; b &lt;tag&gt;</body></html>")
RESULTS = b"iFound for you\t\tnull.host\t1\r\n0Cat facts\t/cats.txt\t127.0.0.1\t%d\r\n.\r\n"

# The root menu, item by item: (screen row, label, text) of its links.
LINKS = [(5, "[TXT]", "A text"), (6, "[DIR]", "A submenu"), (7, "[QRY]", "Search"),
         (8, "[BIN]", "Binary"), (9, "[HTM]", "Page"), (10, "[URL]", "Web link"),
         (11, "[DIR]", "Dead end")]


def root_menu(port, dead):
    lines = [b"iWelcome to the test site\t\tnull.host\t1",
             b"0A text\t/text\t127.0.0.1\t%d" % port,
             b"1A submenu\t/sub\t127.0.0.1\t%d" % port,
             b"7Search\t/find\t127.0.0.1\t%d" % port,
             b"9Binary\t/bin\t127.0.0.1\t%d" % port,
             b"hPage\t/page\t127.0.0.1\t%d" % port,
             b"hWeb link\tURL:http://example.com/\t127.0.0.1\t%d" % port,
             b"1Dead end\t/x\t127.0.0.1\t%d" % dead,
             b"."]
    return b"\r\n".join(lines) + b"\r\n"


@pytest.fixture
def site():
    with GopherServer({}) as srv:
        srv.routes.update({
            "": root_menu(srv.port, free_port()),
            "/text": TEXT,
            "/sub": b"iInside the submenu\t\tnull.host\t1\r\n.\r\n",
            "/find": RESULTS % srv.port,
            "/cats.txt": b"Cats sleep a lot.\r\n",
            "/bin": BINARY,
            "/page": PAGE,
        })
        yield srv


def open_root(site, **kwargs):
    p = Program(args=["127.0.0.1:%d/1" % site.port], **kwargs)
    p.site_port = site.port
    wait_root(p)
    return p


def wait_root(p):
    """The root menu freshly drawn: no box left, the bar on the first link."""
    status = " URL: gopher://127.0.0.1:%d/0/text " % p.site_port
    p.wait_until(lambda p: p.row(4).startswith("║ Welcome to the test site") and
                 "Dead end" in p.row(11) and p.row(25).startswith(status) and
                 bar_row(p) == 5 and not boxes(p), what="root menu")


def wait_query(p):
    p.wait_until(lambda p: field_shows(p, 10, 23, 36, "") and "Enter a query..." in p.row(8),
                 what="query dialog")


def wait_page(p, first):
    """The text reader shows the 22 lines from first, the thumb where it
    belongs among the 60."""
    thumb = 4 + math.floor((first - 1) / (60 - 22) * (22 - 3))
    p.wait_until(lambda p: p.row(3).startswith("║Line %02d " % first) and
                 p.row(24).startswith("║Line %02d " % (first + 21)) and
                 p.cell(thumb, 80)[1:] == (0, 3), what="page from line %d" % first)


def bar_row(p):
    """The screen row of the selection bar, None when none is drawn."""
    return next((r for r in range(3, p.rows) if p.cell(r, 3)[2] == 2), None)


def select(p, row):
    """Moves the bar down link by link onto row."""
    p.wait_until(lambda p: bar_row(p) is not None, what="selection bar")
    while bar_row(p) < row:
        before = bar_row(p)
        press(p, "down")
        p.wait_until(lambda p: bar_row(p) not in (None, before), what="bar below %d" % before)
    assert bar_row(p) == row


def follow(p, row):
    select(p, row)
    press(p, "enter")


def name_download(p, cwd, name):
    """Gives the download dialog, opened in cwd, the file name and Enter."""
    p.wait_until(lambda p: field_shows(p, 13, 23, 36, cwd), what="download dialog")
    type_field(p, 13, 23, 36, cwd, name)
    press(p, "enter")


def test_a_menu_shows_its_rows_labels_colours_and_status_line(site):
    with open_root(site) as p:
        assert p.row(2).startswith("╔ [gopher://127.0.0.1:%d/1...." % site.port)
        assert p.row(3) == "║" + " " * 78 + "║" and p.cell(3, 2)[1:] == (2, 1)
        assert p.cell(4, 3) == ("W", 2, 1)
        for row, label, text in LINKS:
            assert p.row(row)[2:9 + len(text)] == label + " " + text + " "
        # The bar spans the row, its label in its own colour.
        assert [p.cell(5, c)[1:] for c in (2, 3, 7, 8, 9, 79)] == \
            [(0, 2), (0, 2), (0, 2), (15, 2), (15, 2), (15, 2)]
        assert [p.cell(6, c)[1:] for c in (3, 9, 79)] == [(8, 1), (7, 1), (7, 1)]
        status = " URL: gopher://127.0.0.1:%d/0/text" % site.port
        assert p.row(25) == status.ljust(65) + " (F1 for Help) "
        assert p.cell(25, 2)[1:] == (0, 3)
        select(p, 10)
        p.wait_until(lambda p: p.row(25).startswith(" URL: http://example.com/ "))


def test_following_a_link_and_coming_back(site):
    with open_root(site) as p:
        follow(p, 6)
        p.wait_for("Inside the submenu")
        assert site.requests == [b"\r\n", b"/sub\r\n"]
        assert p.row(2).startswith("╔ [gopher://127.0.0.1:%d/1/sub..." % site.port)
        press(p, "backspace")
        wait_root(p)
        assert site.requests == [b"\r\n", b"/sub\r\n", b"\r\n"]
        press(p, "backspace")  # nothing left to go back to
        wait_message(p, "No history available, yet.")
        wait_message_gone(p, "No history available, yet.", timeout=4)
        wait_root(p)
        assert len(site.requests) == 3


def test_the_text_reader_pages_with_its_scroll_bar(site):
    with open_root(site) as p:
        follow(p, 5)
        p.wait_for("File size: %.2f KiB" % (len(TEXT) / 1024))
        wait_page(p, 1)
        assert p.cell(4, 80)[1:] == (0, 3)
        assert p.row(3) == "║Line 01 of the text".ljust(79) + "↑"
        assert p.cell(3, 2)[1:] == (7, 1)
        assert p.cell(24, 80)[0] == "↓" and p.cell(5, 80)[0] == "░"
        for key, first in [("pgdn", 23), ("end", 39), ("up", 38), ("pgdn", 39), ("down", 39),
                           ("home", 1), ("pgup", 1)]:
            press(p, key)
            wait_page(p, first)
        assert p.cell(23, 80)[1:] != (0, 3)


def test_an_html_page_is_shown_as_converted_text(site):
    with open_root(site) as p:
        follow(p, 9)
        p.wait_until(lambda p: "Hello world" in p.row(4), what="page")
        assert p.row(4) == "║Hello world".ljust(79) + "║"
        assert p.row(5) == "║a & b <tag>".ljust(79) + "║"
        assert "Hidden title" not in p.dump()
        assert p.row(25).startswith(" File size: %.2f KiB " % (len(PAGE) / 1024))


def test_a_search_asks_sends_its_words_and_comes_back_from_history_unasked(site):
    with open_root(site) as p:
        follow(p, 7)
        wait_query(p)
        assert p.row(8)[22:58] == "Enter a query...".ljust(36)
        assert p.cell(10, 23)[1:] == (15, 12)
        type_field(p, 10, 23, 36, "", "cats")
        press(p, "enter")
        p.wait_for("Found for you")
        assert site.requests[-1] == b"/find\tcats\r\n"
        p.wait_until(lambda p: p.row(25).startswith(" URL: gopher://127.0.0.1:%d/0/cats.txt"
                                                      % site.port))
        press(p, "enter")
        p.wait_for("Cats sleep a lot.")
        press(p, "backspace")
        p.wait_for("Found for you")
        assert site.requests[-1] == b"/find\tcats\r\n"
        assert [r for r in site.requests if r.startswith(b"/find")] == [b"/find\tcats\r\n"] * 2


def test_an_aborted_search_goes_back_unrecorded_and_the_next_one_asks_again(site):
    with open_root(site) as p:
        follow(p, 7)
        wait_query(p)
        press(p, "esc")
        wait_message(p, "The query has been aborted!")
        wait_root(p)
        assert site.requests == [b"\r\n"]  # shown again from memory
        follow(p, 7)
        wait_query(p)
        type_field(p, 10, 23, 36, "", "dogs")
        press(p, "enter")
        p.wait_for("Found for you")
        assert site.requests[-1] == b"/find\tdogs\r\n"


def test_an_aborted_first_search_asks_again_from_the_address_prompt(site):
    with Program(args=["127.0.0.1:%d/7/find" % site.port]) as p:
        wait_query(p)
        press(p, "esc")
        wait_message(p, "The query has been aborted!")
        locator = "127.0.0.1:%d/7/find" % site.port
        p.wait_until(lambda p: field_shows(p, 2, 13, 65, locator), what="address prompt")
        press(p, "enter")
        wait_query(p)
        type_field(p, 10, 23, 36, "", "owls")
        press(p, "enter")
        p.wait_for("Found for you")
        assert site.requests == [b"/find\towls\r\n"]


def test_a_download_is_asked_for_saved_refused_when_existing_and_aborted(site, tmp_path):
    cwd = str(tmp_path) + "/"
    with open_root(site, cwd=str(tmp_path)) as p:
        follow(p, 8)
        p.wait_until(lambda p: field_shows(p, 13, 23, 36, cwd), what="working directory")
        assert p.row(7)[20:60] == "╔═════════[ Download a file ]══════════╗"
        assert p.row(8)[22:58] == "The selected file type is not       "
        assert p.cell(13, 23)[1:] == (15, 12)
        type_field(p, 13, 23, 36, cwd, "out.bin")
        press(p, "enter")
        wait_message(p, "The file has been downloaded successfully. Press any key...")
        assert (tmp_path / "out.bin").read_bytes() == BINARY
        assert site.requests == [b"\r\n", b"/bin\r\n"]
        press(p, " ")
        assert site.wait_requests(3)  # the page before is fetched again
        wait_root(p)
        assert site.requests == [b"\r\n", b"/bin\r\n", b"\r\n"]

        follow(p, 8)
        name_download(p, cwd, "out.bin")
        wait_message(p, "The specified file already exists! Press any key, and try again.")
        press(p, " ")
        wait_root(p)
        assert len(site.requests) == 3

        follow(p, 8)
        p.wait_until(lambda p: field_shows(p, 13, 23, 36, cwd))
        press(p, "esc")
        wait_message(p, "The downloading has been aborted!")
        wait_root(p)
        assert len(site.requests) == 3
        assert os.listdir(tmp_path) == ["out.bin"]


def test_a_download_that_cannot_be_written_is_reported(site, tmp_path):
    cwd = str(tmp_path) + "/"
    with Program(args=["127.0.0.1:%d/9/bin" % site.port], cwd=str(tmp_path)) as p:
        name_download(p, cwd, "no/such.bin")
        wait_message(p, "An error condition occurred. The file could not be saved. "
                        "Press any key...")
        assert site.requests == [] and os.listdir(tmp_path) == []  # found before any request


@pytest.mark.parametrize("make", [os.mkfifo, lambda path: os.symlink("nowhere", path)],
                         ids=["fifo", "dangling symlink"])
def test_a_download_onto_a_fifo_or_a_dangling_symlink_is_refused_at_once(site, tmp_path, make):
    make(tmp_path / "taken")
    cwd = str(tmp_path) + "/"
    with Program(args=["127.0.0.1:%d/9/bin" % site.port], cwd=str(tmp_path)) as p:
        name_download(p, cwd, "taken")
        wait_message(p, "The specified file already exists! Press any key, and try again.")
        press(p, " ")
        locator = "127.0.0.1:%d/9/bin" % site.port
        p.wait_until(lambda p: field_shows(p, 2, 13, 65, locator), what="address prompt")
        assert site.requests == [] and os.listdir(tmp_path) == ["taken"]


def test_a_download_kept_with_tab_after_an_abort_is_fetched(site, tmp_path):
    cwd = str(tmp_path) + "/"
    locator = "127.0.0.1:%d/9/bin" % site.port
    with Program(args=[locator], cwd=str(tmp_path)) as p:
        p.wait_until(lambda p: field_shows(p, 13, 23, 36, cwd), what="download dialog")
        press(p, "esc")
        wait_message(p, "The downloading has been aborted!")
        p.wait_until(lambda p: field_shows(p, 2, 13, 65, locator), what="address prompt")
        press(p, "tab")
        name_download(p, cwd, "out.bin")
        wait_message(p, "The file has been downloaded successfully. Press any key...")
        assert (tmp_path / "out.bin").read_bytes() == BINARY
        assert site.requests == [b"/bin\r\n"]


def test_help_refresh_limit_and_quitting_from_a_menu(site):
    with open_root(site) as p:
        press(p, "f5")
        speedy = "Refreshing rate is limited to 2 times a second maximum. Calm down, speedy!"
        wait_message(p, speedy)
        wait_message_gone(p, speedy)
        assert len(site.requests) == 1
        press(p, "f5")
        assert site.wait_requests(2)
        wait_root(p)
        press(p, "f1")
        wait_message(p, "Available keys in menu mode:")
        press(p, " ")
        wait_message_gone(p, "Available keys in menu mode:")
        press(p, "esc")
        wait_message(p, "Are you sure? [Y/N]")
        press(p, "n")
        wait_message_gone(p, "Are you sure? [Y/N]")
        wait_root(p)
        quit_saying_yes(p, "Y")


def test_a_failed_connection_on_the_second_page_names_the_first(site):
    with open_root(site) as p:
        follow(p, 11)
        assert p.wait_exit(timeout=10) == 1
        assert p.row(1).startswith("Network error: Failed connection")
        assert p.row(2).startswith("Last visited gopher site: 127.0.0.1:%d/1" % site.port)
        farewell_in_program_colours(p, 2)


def test_a_non_gopher_link_is_refused_and_tab_twice_keeps_the_page(site):
    with open_root(site) as p:
        follow(p, 10)
        wait_message(p, "You clicked on a non-gopher URL link. Tallowmarten do not support such "
                        "links. Please use a client proper to the target protocol. Press any key...")
        press(p, " ")
        wait_root(p)
        assert site.requests == [b"\r\n"]
        press(p, "tab")
        locator = "127.0.0.1:%d/1" % site.port
        p.wait_until(lambda p: field_shows(p, 2, 13, 65, locator), what="address prompt")
        press(p, "tab")
        p.wait_until(lambda p: p.cursor()[2] is False, what="menu again")
        wait_root(p)
        assert site.requests == [b"\r\n"]


@pytest.mark.parametrize("kind", ["2", "8", "H"])
def test_types_without_a_viewer_are_refused_or_downloaded(site, kind, tmp_path):
    locator = "127.0.0.1:%d/%s/item" % (site.port, kind)
    with Program(args=[locator], cwd=str(tmp_path)) as p:
        if kind == "H":  # not an HTML page: letter case counts
            p.wait_until(lambda p: field_shows(p, 13, 23, 36, str(tmp_path) + "/"))
            return
        wait_message(p, "Unhandled file type, can't process. Sorry. Press any key...")
        press(p, " ")
        p.wait_until(lambda p: field_shows(p, 2, 13, 65, locator), what="address prompt")
        assert site.requests == []


def test_an_interrupted_text_shows_what_arrived(site):
    text = b"The first line\r\nThe second line\r\n" * 50
    site.routes["/slow"] = Slow(text, piece=20, delay=0.2)
    with Program(args=["127.0.0.1:%d/0/slow" % site.port]) as p:
        wait_message(p, "Downloading...")
        press(p, "esc")
        wait_message(p, "The transfer was interrupted. Showing what has arrived. Press any key...")
        press(p, " ")
        p.wait_until(lambda p: p.row(3).startswith("║The first line ") and
                     "File size:" in p.row(25), what="the text so far")
        arrived = float(re.search(r"File size: ([0-9.]+) KiB", p.row(25)).group(1))
        assert arrived < len(text) / 1024


# Escape while a link's server is being connected to: the page it was chosen
# on stays, from memory, and History is as if the link had not been
# followed. The first page's link, then the second's, hang.
@pytest.mark.parametrize("kind", ["0", "9"])
def test_escape_while_connecting_keeps_the_page_and_the_history(site, tmp_path, kind):
    with Blackhole() as hole:
        site.routes["/sub"] = (b"iInside the submenu\t\tnull.host\t1\r\n%sNowhere\t/x\t127.0.0.1"
                               b"\t%d\r\n.\r\n" % (kind.encode(), hole.port))
        with open_root(site, cwd=str(tmp_path)) as p:
            follow(p, 6)
            p.wait_until(lambda p: "Inside the submenu" in p.row(4) and bar_row(p) == 5,
                         what="the submenu")
            press(p, "enter")
            if kind == "9":
                name_download(p, str(tmp_path) + "/", "out")
            wait_message(p, "Connecting to 127.0.0.1...")
            time.sleep(0.3)
            press(p, "esc")
            if kind == "9":
                wait_message(p, "The downloading has been aborted!")
            p.wait_until(lambda p: "Inside the submenu" in p.row(4) and not boxes(p) and
                         p.row(2).startswith("╔ [gopher://127.0.0.1:%d/1/sub..." % site.port),
                         what="the submenu again")
            assert site.requests == [b"\r\n", b"/sub\r\n"]
            assert os.listdir(tmp_path) == []
            press(p, "backspace")
            wait_root(p)
            assert site.requests == [b"\r\n", b"/sub\r\n", b"\r\n"]
            press(p, "backspace")  # the submenu was never recorded
            wait_message(p, "No history available, yet.")


def test_an_interrupted_download_saves_nothing(site, tmp_path):
    site.routes["/slowbin"] = Slow(BINARY, piece=16, delay=0.2)
    cwd = str(tmp_path) + "/"
    with Program(args=["127.0.0.1:%d/9/slowbin" % site.port], cwd=str(tmp_path)) as p:
        name_download(p, cwd, "part.bin")
        wait_message(p, "Downloading...")
        press(p, "esc")
        wait_message(p, "The transfer was interrupted. The file was not saved. Press any key...")
        assert os.listdir(tmp_path) == []
        press(p, " ")
        locator = "127.0.0.1:%d/9/slowbin" % site.port
        p.wait_until(lambda p: field_shows(p, 2, 13, 65, locator), what="address prompt")
        assert os.listdir(tmp_path) == []


def test_a_download_from_an_unknown_host_saves_nothing(tmp_path):
    cwd = str(tmp_path) + "/"
    locator = "%s.invalid/9/file" % ("a" * 64)
    with Program(args=[locator], cwd=str(tmp_path)) as p:
        name_download(p, cwd, "x.bin")
        wait_message(p, "ERROR: Failed to resolve host!")
        p.wait_until(lambda p: field_shows(p, 2, 13, 65, locator), what="address prompt")
        assert not shows_message(p, "The file has been downloaded successfully.")
        assert os.listdir(tmp_path) == []


# The demo site, served by the real gopher server the way "make run" does.

def serve_demo():
    port = free_port()
    server = subprocess.Popen(["sh", os.path.join(REPO, "scripts", "demo"), "--serve", str(port)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 5
    while True:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return server, port
        except OSError:
            if time.monotonic() > deadline or server.poll() is not None:
                server.kill()
                pytest.fail("the demo server did not start")
            time.sleep(0.05)


@pytest.fixture
def demo():
    server, port = serve_demo()
    yield port
    server.terminate()
    server.wait(timeout=5)


def wait_row(p, row, text):
    p.wait_until(lambda p: text in p.row(row), what="%r on row %d" % (text, row))


def test_the_demo_site_on_its_real_server(demo, tmp_path):
    with Program(args=["gopher://127.0.0.1:%d/1/" % demo], cwd=str(tmp_path)) as p:
        wait_row(p, 4, "Welcome to the Tallowmarten demo site")
        wait_row(p, 11, "[TXT] About this site")
        follow(p, 12)
        wait_row(p, 9, "[DIR] One level deeper")
        assert "A guided tour" in p.row(4)
        press(p, "enter")
        wait_row(p, 6, "[TXT] A short note")
        press(p, "enter")
        wait_row(p, 3, "You have reached the bottom.")
        for row, text in [(6, "[TXT] A short note"), (9, "[DIR] One level deeper"),
                          (12, "[DIR] A guided tour")]:
            press(p, "backspace")
            wait_row(p, row, text)
        follow(p, 14)
        wait_query(p)
        type_field(p, 10, 23, 36, "", "nutshell")
        press(p, "enter")
        wait_row(p, 5, "[TXT] The gopher protocol in a nutshell")
        press(p, "backspace")
        wait_row(p, 14, "[QRY] Search the demo site")
        follow(p, 15)
        cwd = str(tmp_path) + "/"
        name_download(p, cwd, "sample.bin")
        wait_message(p, "The file has been downloaded successfully. Press any key...")
        with open(os.path.join(REPO, "demo", "files", "sample.bin"), "rb") as f:
            assert (tmp_path / "sample.bin").read_bytes() == f.read()
