# No byte from a server or a proxy can make the terminal do anything but
# show it: escape sequences in menus, texts, HTML pages, selectors and a
# proxy's header and status lines appear as harmless characters, and the
# rows around them, their colours and the window title stay as drawn.
import codecs
import re
import threading

from fixtures.gopher_server import GopherServer
from fixtures.proxy import ConnectProxy
from fixtures.screen import Program
from screen.browsing import press

# Each would clear, move, recolour, retitle, reset or re-encode the screen.
ATTACKS = [
    b"\x1b[2J", b"\x1b[H", b"\x1b[10;10H", b"\x1b[31;42m", b"\x1b]0;pwned\x07",
    b"\x1b]2;pwned\x1b\\", b"\x1bc", b"\x1b#8", b"\x1b(0", b"\x0e", b"\x1b[?1049h",
    b"\x1b[1;3r", b"\x1bM\x1bM", b"\x08\x08", b"\r", b"\x7f", b"\x00",
    b"\xc2\x9b2J", b"\xc2\x9d0;pwned\xc2\x9c", b"\x9b2J", b"\x1b[5A\x1b[K",
]


codecs.register_error("marks", lambda e: ("?" * (e.end - e.start), e.end))


def shown(data, html=False):
    """What the screen shows of bytes that a view took in: control codes
    dropped (a tab as 8 spaces; in a page tabs and line ends as one space),
    then a "?" for DEL and for each byte of a C1 code or of broken UTF-8."""
    if html:
        data = re.sub(rb" +", b" ", re.sub(rb"[\t\r\n]", b" ", data))
    kept = re.sub(rb"[\x00-\x08\x0a-\x1f]", b"", data.replace(b"\t", b" " * 8))
    safe = re.sub(rb"\x7f", b"?", re.sub(rb"\xc2[\x80-\x9f]", b"??", kept))
    return safe.decode("utf-8", "marks")


def screen_text(p):
    """The rows one after the other, so that a line wrapped at the right
    edge reads whole."""
    return "".join(p.row(r) for r in range(1, p.rows + 1))


def assert_untouched(p, rows, fg, bg):
    """The title line and frame as drawn, the window title unset, and the
    rows given all in the view's colours."""
    assert p.row(1).strip() == "Tallowmarten v0.83", p.dump()
    assert p.row(2).startswith("╔ [gopher://"), p.dump()
    assert p.screen.title == "" and p.screen.icon_name == ""
    for r in rows:
        assert p.row(r)[0] == "║", p.dump()
        assert {p.cell(r, c)[1:] for c in range(2, 80)} == {(fg, bg)}, (r, p.dump())


def test_escape_sequences_in_a_menu_show_as_text():
    lines = [b"i<" + a + b">\t\th\t1" for a in ATTACKS]
    menu = b"\r\n".join(lines) + b"\r\n0Link <\xc2\x9b2J\x7f>\t/s\xc2\x9b2J\x7f\th\t70\r\n.\r\n"
    with GopherServer({"/m": menu}) as srv, Program(["127.0.0.1:%d/1/m" % srv.port]) as p:
        p.wait_until(lambda p: p.row(25).startswith(" URL: gopher://h/0/s??2J? "),
                     what="the menu")
        for n, attack in enumerate(ATTACKS):
            assert p.row(4 + n)[:79] == ("║ <" + shown(attack) + ">").ljust(79), p.dump()
        assert_untouched(p, range(3, 4 + len(ATTACKS)), 2, 1)
        press(p, "end")
        p.wait_until(lambda p: p.row(24).startswith("║ [TXT] Link <??2J?> "), what="the link")
        assert_untouched(p, range(3, 24), 2, 1)
        assert p.row(25) == " URL: gopher://h/0/s??2J?".ljust(65) + " (F1 for Help) "
        assert {p.cell(25, c)[1:] for c in range(1, 81)} == {(0, 3)}


def test_escape_sequences_in_a_text_and_its_locator_show_as_text():
    text = b"".join(b"<" + a + b">\r\n" for a in ATTACKS) + b"tab\t<\x1b[2J>\n"
    with GopherServer({"/t\x1b[2J\x7f": text}) as srv:
        with Program(["127.0.0.1:%d/0/t\x1b[2J\x7f" % srv.port]) as p:
            p.wait_until(lambda p: p.row(3 + len(ATTACKS)).startswith("║tab        <[2J>"),
                         what="the text")
            for n, attack in enumerate(ATTACKS):
                assert p.row(3 + n) == ("║<" + shown(attack) + ">").ljust(79) + "║", p.dump()
            assert_untouched(p, range(3, 24), 7, 1)
            assert p.row(2).startswith("╔ [gopher://127.0.0.1:%d/0/t?[2J?...." % srv.port)


def test_escape_sequences_in_an_html_page_show_as_text():
    page = b"<html><title>\x1b]0;pwned\x07</title><body>" + \
        b"".join(b"<p>&lt;" + a + b"&gt;" for a in ATTACKS)
    with GopherServer({"/h": page}) as srv, Program(["127.0.0.1:%d/h/h" % srv.port]) as p:
        p.wait_until(lambda p: p.row(3 + len(ATTACKS)).startswith("║<"), what="the page")
        for n, attack in enumerate(ATTACKS):
            expected = "<" + shown(attack, html=True) + ">"
            assert p.row(4 + n) == ("║" + expected).ljust(79) + "║", p.dump()
        assert_untouched(p, range(3, 24), 7, 1)


# Every C0 code but the tab and the line feed, DEL, every C1 code in UTF-8 and
# as a bare byte.
EVERY_CONTROL = [bytes(c for c in range(32) if c not in (9, 10)) + b"\x7f",
                 b"".join(b"\xc2" + bytes([c]) for c in range(0x80, 0xa0)),
                 bytes(range(0x80, 0xa0))]


def test_every_control_byte_in_a_menu_and_a_text_shows_as_text():
    menu = b"".join(b"i<" + c + b">\t\th\t1\r\n" for c in EVERY_CONTROL)
    text = b"".join(b"<" + c + b">\r\n" for c in EVERY_CONTROL)
    with GopherServer({"/m": menu, "/t": text}) as srv:
        for locator, first, edge, fg in [("1/m", 4, "║ ", 2), ("0/t", 3, "║", 7)]:
            with Program(["127.0.0.1:%d/%s" % (srv.port, locator)]) as p:
                rows = [(edge + "<" + shown(c) + ">").ljust(79) for c in EVERY_CONTROL]
                p.wait_until(lambda p: [p.row(first + n)[:79] for n in range(3)] == rows,
                             what="the lines")
                assert_untouched(p, range(3, 24), fg, 1)


class HeldProxy(ConnectProxy):
    """Accepts the tunnel, then holds the gopher answer until released, so
    the echoed header stays on the screen."""

    def __init__(self, reply, body):
        super().__init__(reply, body=body)
        self.release = threading.Event()

    def serve(self, conn):
        self.record(self._read_until(conn, b"\r\n\r\n"))
        conn.sendall(self.reply)
        self._read_until(conn, b"\r\n")
        self.release.wait(10)
        conn.sendall(self.body)


def test_escape_sequences_in_the_proxy_header_are_echoed_as_text():
    header = b"X-Evil: \x1b[2J\x1b[H\x1b]0;pwned\x07\x1b[31;42mRED\xc2\x9b2J"
    reply = b"HTTP/1.0 200 OK\r\n" + header + b"\r\n\r\n"
    with HeldProxy(reply, b"iBehind\t\th\t1\r\n") as proxy:
        with Program(["gopher.example/1/", "--proxy=127.0.0.1",
                      "--proxyport=%d" % proxy.port]) as p:
            # The echo goes where the cursor stands, wrapping at the edge.
            p.wait_until(lambda p: "& X-Evil: ?[2J?[H?]0;pwned??[31;42mRED??2J" in screen_text(p),
                         what="the echoed header")
            assert p.row(1).strip() == "Tallowmarten v0.83", p.dump()
            assert p.screen.title == ""
            proxy.release.set()
            p.wait_until(lambda p: p.row(4).startswith("║ Behind "), what="the menu")
            assert_untouched(p, range(3, 25), 2, 1)


def test_escape_sequences_in_the_proxy_status_line_end_the_program_as_text():
    reply = b"HTTP/1.0 502 \x1b[2J\x1b]0;pwned\x07\x1b[31;42mBad\xc2\x9b2J\r\n\r\n"
    with ConnectProxy(reply) as proxy:
        with Program(["gopher.example/1/", "--proxy=127.0.0.1",
                      "--proxyport=%d" % proxy.port]) as p:
            assert p.wait_exit(timeout=10) == 1
            text = "Network error: proxy rejected request -> HTTP/1.0 502 " \
                   "?[2J?]0;pwned??[31;42mBad??2J"
            assert (p.row(1) + p.row(2)).startswith(text + " "), p.dump()
            assert {p.cell(1, c)[1:] for c in range(1, len(text) + 1)} == {(7, 0)}
            assert p.screen.title == ""
            assert p.cursor()[2]


def test_broken_utf8_cannot_make_the_last_cell_scroll_the_screen():
    # On a terminal that scrolls as soon as its last cell is written, that
    # cell goes in by insertion whatever the bytes before it in the status line.
    menu = b"0Broken\t/" + b"\xe0\x80\xf8\x80\x80\x80" * 20 + b"\th\t70\r\n"
    with GopherServer({"/m": menu}) as srv:
        with Program(["127.0.0.1:%d/1/m" % srv.port], term="ansi") as p:
            p.wait_until(lambda p: p.row(4).startswith("║ [TXT] Broken ") and
                         p.row(25).startswith(" URL: gopher://h/0/"), what="the menu")
            assert p.row(25).endswith("... (F1 for Help) "), p.dump()
            assert p.cell(25, 79) == (")", 0, 3) and p.cell(25, 80) == (" ", 0, 3), p.dump()
            assert p.row(1).strip() == "Tallowmarten v0.83"


def test_bidi_controls_in_a_selector_show_as_marks_in_the_status_line_and_address_bar():
    # An override would show "/docexe.txt" for a name ending in ".exe".
    selector = "/doc\u202etxt.exe\u2066x\u2069\u200f"
    text = b"Innocent text\r\n"
    with GopherServer({}) as srv:
        srv.routes[selector.encode().decode("latin-1")] = text
        menu = ("0Document \u202eelif\t%s\t127.0.0.1\t%d\r\n" % (selector, srv.port)).encode()
        srv.routes["/m"] = menu
        with Program(["127.0.0.1:%d/1/m" % srv.port]) as p:
            shown = "/0/doc???txt.exe???x??????"
            p.wait_until(lambda p: p.row(25).startswith(
                " URL: gopher://127.0.0.1:%d%s " % (srv.port, shown)), what="the status line")
            assert p.row(4).startswith("║ [TXT] Document ???elif "), p.dump()
            press(p, "enter")
            p.wait_for("Innocent text")
            assert p.row(2).startswith("╔ [gopher://127.0.0.1:%d%s." % (srv.port, shown)), p.dump()
            for control in "\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069\u200e\u200f":
                assert control.encode() not in p.raw


def test_reserved_invisible_characters_show_as_marks_and_a_cell_sends_few_combining_marks():
    # Unassigned default-ignorable code points could mean anything to a
    # terminal that knows a later Unicode; 100,000 marks on one letter
    # would cost the terminal megabytes for one cell.
    reserved = "\u2065\ufff0\ufff8\U000e0000\U000e0002\U000e001f\U000e0080\U000e0fff"
    text = ("A%sB\r\nx%sy\r\n" % (reserved, "\u0301" * 100000)).encode()
    with GopherServer({"/t": text}) as srv, Program(["127.0.0.1:%d/0/t" % srv.port]) as p:
        marks = "".join("?" * len(c.encode()) for c in reserved)
        p.wait_until(lambda p: p.row(3).startswith("║A%sB " % marks) and
                     p.cell(4, 3)[0] == "y", what="the text")
        assert p.cell(4, 2)[0].startswith("x\u0301")
        for c in reserved:
            assert c.encode() not in p.raw
        assert p.raw.count("\u0301".encode()) <= 100, p.raw.count("\u0301".encode())
