# In a real terminal, tmux, a window that changes size while the program
# runs: the boxes of a fetch follow at once and the page arrives whole at
# the new size; the page is drawn again under a dialog, which keeps what was
# typed; a long menu keeps its top row there and back; a control byte from
# the server is one "?" in the status line as in the rows.
import threading

import pytest

from fixtures.gopher_server import GopherServer, Slow
from fixtures.loopback import Blackhole
from fixtures.screen import binary
from fixtures.tmux import capture, cells_of, command, frame_intact, pane, resize, start, wait_for

TERMS = ["xterm-256color", "screen"]

TEXT = b"\r\n".join(b"line %02d of the text" % n for n in range(1, 61))


class Held:
    """Trickles the first `trickled` bytes of `data` like Slow, then holds
    the rest until `release` is set."""

    def __init__(self, data, trickled, release):
        self.slow = Slow(data[:trickled], piece=20, delay=0.2)
        self.rest = data[trickled:]
        self.release = release


class HeldServer(GopherServer):
    def _answer(self, conn, answer):
        if not isinstance(answer, Held):
            return super()._answer(conn, answer)
        super()._answer(conn, answer.slow)
        while not answer.release.wait(0.1):
            if self._stop.is_set():
                return
        conn.sendall(answer.rest)


def only_box_in_the_middle(shown, cols, start, width):
    """A one-line box whose text, width cells, begins with start, in the
    middle of the pane, and nothing else on the work rows."""
    rows = len(shown)
    top, left = (rows - 1) // 2 - 2, (cols - width) // 2 - 2
    edge = "═" * (width + 2)
    box = {top: "╔" + edge + "╗", top + 1: "║ " + start, top + 2: "╚" + edge + "╝"}
    for r in range(2, rows - 1):
        row = shown[r]
        if r in box:
            if not row[left:].startswith(box[r]) or row[left + width + 3] not in "║╗╝":
                return False
            row = row[:left] + " " * (width + 4) + row[left + width + 4:]
        if row != "║" + " " * (cols - 2) + "║":
            return False
    return True


def text_from_its_top(shown):
    return all(shown[r].startswith("║line %02d of the text " % (r - 1))
               for r in range(2, len(shown) - 1))


def box_follows_resizes(tmux, box, width):
    wait_for(tmux, lambda s: any(box in row for row in s), "the box")
    for rows, cols in [(30, 100), (20, 70)]:
        resize(tmux, rows, cols)
        wait_for(tmux, lambda s: len(s) == rows and s[1].endswith("] ╗") and
                 cells_of(s[1]) == cols and only_box_in_the_middle(s, cols, box, width),
                 "the box alone at %dx%d" % (cols, rows), timeout=5)


@pytest.mark.parametrize("term", TERMS)
def test_the_progress_box_follows_a_resize_and_the_page_arrives_at_the_new_size(tmux, term):
    release = threading.Event()
    with HeldServer({}) as srv:
        srv.routes["/slow"] = Held(TEXT, 300, release)
        try:
            start(tmux, command(srv, "0/slow"), term)
            box_follows_resizes(tmux, "Downloading... [", 28)
        finally:
            release.set()
        shown = wait_for(tmux, lambda s: text_from_its_top(s) and "File size:" in s[-1],
                         "the page")
        assert len(shown) == 20 and frame_intact(shown, 70), "\n".join(shown)


def test_the_connecting_box_follows_a_resize(tmux):
    with Blackhole() as hole:
        start(tmux, "%s 127.0.0.1:%d/0/" % (binary(), hole.port), "xterm-256color")
        box_follows_resizes(tmux, "Connecting to 127.0.0.1...", 26)


MENU_WITH_DIALOGS = (b"iA menu line\t\th\t1\r\n7Search\t/find\t127.0.0.1\t%d\r\n"
                     b"9File\t/file\t127.0.0.1\t%d\r\n.\r\n")
MENU_ROWS = ["║ A menu line", "║ [QRY] Search", "║ [BIN] File"]


def in_field(text):
    """What a field of 36 cells shows of text."""
    return text if len(text) <= 36 else "..." + text[-33:]


def menu_under_dialog(shown, cols, title, field):
    """The menu at this size, the dialog of this title over it holding
    field, and the rows below the dialog empty."""
    bottom = max((r for r, row in enumerate(shown) if "╚" in row), default=None)
    return (frame_intact(shown, cols) and bottom is not None and
            all(shown[3 + n].rstrip("║ ") == MENU_ROWS[n] for n in range(3)) and
            "".join(shown).count(title) == 1 and
            any("║ " + field + " " in row for row in shown) and
            all(row == "║" + " " * (cols - 2) + "║" for row in shown[bottom + 1:-1]))


@pytest.mark.parametrize("term", TERMS)
@pytest.mark.parametrize("link", ["search", "download"])
def test_the_page_is_drawn_again_under_a_dialog_which_keeps_what_was_typed(tmux, tmp_path,
                                                                          term, link):
    with GopherServer({"/find": b"iFound it\t\th\t1\r\n.\r\n", "/file": b"bytes"}) as srv:
        srv.routes["/m"] = MENU_WITH_DIALOGS % (srv.port, srv.port)
        start(tmux, command(srv, "1/m"), term, cwd=str(tmp_path))
        wait_for(tmux, lambda s: "/7/find" in s[-1], "the menu")
        if link == "download":
            tmux("send-keys", "-t", "t", "Down")
            wait_for(tmux, lambda s: "/9/file" in s[-1], "the file link")
        tmux("send-keys", "-t", "t", "Enter")
        before = "" if link == "search" else str(tmp_path) + "/"
        title = "Enter a query..." if link == "search" else "[ Download a file ]"
        wait_for(tmux, lambda s: menu_under_dialog(s, 80, title, in_field(before)), "the dialog")
        tmux("send-keys", "-t", "t", "a", "b")
        field = in_field(before + "ab")
        wait_for(tmux, lambda s: menu_under_dialog(s, 80, title, field), "the letters typed")
        resize(tmux, 30, 100)
        wait_for(tmux, lambda s: len(s) == 30 and menu_under_dialog(s, 100, title, field),
                 "the menu under the dialog at 100x30")
        tmux("send-keys", "-t", "t", "Enter")
        if link == "search":
            wait_for(tmux, lambda s: s[3].startswith("║ Found it "), "the results")
            assert srv.requests[-1] == b"/find\tab\r\n"
        else:
            wait_for(tmux, lambda s: any("downloaded successfully" in row for row in s),
                     "the file saved")
            assert (tmp_path / "ab").read_bytes() == b"bytes"


# A phlog post: its lines, then its one link at the end.
POST = (b"".join(b"iPost line %03d\t\th\t1\r\n" % n for n in range(200)) +
        b"0The next post\t/next\t127.0.0.1\t70\r\n.\r\n")


def looks(tmux):
    """Each row's text and the colours of its cells, as far as it goes."""
    screen = pane(tmux)
    shown = [row.rstrip() for row in capture(tmux)]
    return shown, [[(cell.data, cell.fg if cell.data != " " else None, cell.bg, cell.reverse)
                    for cell in list(screen.buffer[r].values())[:len(row)]]
                   for r, row in enumerate(shown)]


@pytest.mark.parametrize("term", TERMS)
@pytest.mark.parametrize("keys, top", [([], "║ "), (["End"], "║ Post line 179 ")])
def test_a_long_menu_keeps_its_top_row_there_and_back(tmux, term, keys, top):
    with GopherServer({"/post": POST}) as srv:
        start(tmux, command(srv, "1/post"), term)
        wait_for(tmux, lambda s: frame_intact(s) and "/0/next" in s[-1], "the post")
        if keys:
            tmux("send-keys", "-t", "t", *keys)
        wait_for(tmux, lambda s: s[2].startswith(top) and s[3] != "", "the view")
        before = looks(tmux)
        first = before[0][2].ljust(40)[:40]
        resize(tmux, 30, 80)
        wait_for(tmux, lambda s: len(s) == 30 and frame_intact(s) and s[27].startswith("║ ") and
                 any(row.startswith(first) for row in s[2:-1]), "the post at 80x30")
        resize(tmux, 25, 80)
        wait_for(tmux, lambda s: len(s) == 25 and looks(tmux) == before, "the post as before",
                 timeout=5)


@pytest.mark.parametrize("term", TERMS)
def test_a_tab_as_type_byte_is_one_question_mark_in_the_status_line(tmux, term):
    menu = b"iA line\t\th\t1\r\n\t103\t/return\t127.0.0.1\t7103\r\n.\r\n"
    with GopherServer({"/m": menu}) as srv:
        start(tmux, command(srv, "1/m"), term)
        shown = wait_for(tmux, lambda s: "/return" in s[-1], "the link")
        assert shown[-1].startswith(" URL: gopher://127.0.0.1:7103/?/return  "), shown[-1]
        assert frame_intact(shown), "\n".join(shown)
