# Text beyond ASCII as a user meets it in a real terminal: wide characters
# take two cells and never cross the edge of their area, every row a view
# draws covers its whole width, and a character typed is sent whole.
from fixtures.gopher_server import GopherServer
from fixtures.screen import Program
from screen.browsing import press

ASCII = b"".join(b"%s\r\n" % (bytes([65 + n % 26]) * 78) for n in range(40))
WIDE = "".join("漢字" * 20 + "\r\nx" + "漢字" * 20 + "\r\n" for _ in range(20)).encode()


def cells(p, row, first=2, last=79):
    """The characters of the cells first to last of a row, "" for the
    second cell of a wide character."""
    return [p.screen.buffer[row - 1][c - 1].data for c in range(first, last + 1)]


def wide_cells(text):
    """What text fills: each East Asian wide character two cells."""
    out = []
    for ch in text:
        out += [ch, ""] if "\u3000" <= ch <= "\u9fff" else [ch]
    return out


def site(port):
    menu = ("0The long ASCII text\t/ascii\t127.0.0.1\t%d\r\n"
            "i" + "説明" * 20 + "\t\th\t1\r\n"
            "0中文文本\t/wide\t127.0.0.1\t%d\r\n"
            "7検索 café\t/find\t127.0.0.1\t%d\r\n") % (port, port, port)
    return menu.encode()


def test_a_wide_page_covers_every_cell_the_ascii_page_before_it_left():
    with GopherServer({}) as srv:
        srv.routes.update({"/": site(srv.port), "/ascii": ASCII, "/wide": WIDE})
        with Program(["127.0.0.1:%d/1/" % srv.port]) as p:
            p.wait_until(lambda p: "The long ASCII text" in p.row(4), what="the menu")
            press(p, "enter")
            p.wait_until(lambda p: p.row(24).startswith("║" + "V" * 78), what="the ASCII text")
            press(p, "backspace")
            p.wait_until(lambda p: "中文文本" in p.row(7), what="the menu again")
            # An information line of 80 cells wraps before the character that
            # would cross the edge; no cell of the text before survives.
            assert cells(p, 5) == [" "] + wide_cells("説明" * 19) + [" "], p.dump()
            assert cells(p, 6) == [" "] + wide_cells("説明") + [" "] * 73, p.dump()
            assert not any("V" in p.row(r) for r in range(3, 25)), p.dump()
            press(p, "down")
            p.wait_until(lambda p: p.row(25).startswith(" URL: gopher://127.0.0.1:%d/0/wide"
                                                        % srv.port), what="the wide link")
            # The selection bar spans the row whatever the bytes of its text.
            assert {p.cell(7, c)[2] for c in range(2, 80)} == {2}, p.dump()
            press(p, "enter")
            p.wait_until(lambda p: "x漢字" in p.row(5), what="the wide text")
            expected = [wide_cells("漢字" * 19 + "漢"), wide_cells("字") + [" "] * 76,
                        wide_cells("x" + "漢字" * 19) + [" "], wide_cells("漢字") + [" "] * 74]
            for row in range(3, 25):
                assert cells(p, row) == expected[(row - 3) % 4], (row, p.dump())
                assert {p.cell(row, c)[1:] for c in range(2, 80)} == {(7, 1)}, (row, p.dump())
                assert p.row(row)[0] == "║"


def test_characters_typed_into_a_search_reach_the_server_whole():
    with GopherServer({}) as srv:
        srv.routes.update({"/": site(srv.port), "/find": b"iFound\t\th\t1\r\n"})
        with Program(["127.0.0.1:%d/1/" % srv.port]) as p:
            p.wait_until(lambda p: "検索" in p.row(8), what="the menu")
            for _ in range(2):
                press(p, "down")
            p.wait_until(lambda p: "/7/find" in p.row(25), what="the search link")
            press(p, "enter")
            p.wait_until(lambda p: "Enter a query..." in p.row(8), what="the query dialog")
            typed = ""
            for ch in "café 日本語":
                press(p, ch)
                typed += ch
                p.wait_until(lambda p: p.row(10)[22:].startswith(typed), what="%r typed" % typed)
            press(p, "backspace")
            p.wait_until(lambda p: p.row(10)[22:].startswith("café 日本 "), what="語 removed")
            assert p.cursor()[:2] == (10, 23 + 9)
            press(p, "enter")
            p.wait_for("Found")
            assert srv.requests[-1] == "/find\tcafé 日本\r\n".encode()
