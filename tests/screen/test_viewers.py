# The viewers as a user meets them on screens of other sizes: the selection
# bar walking over long stretches of information lines, wrapped and cut
# menu rows, a refused broken link, the reader's tab and wrapping, and a
# key typed while a long page is counted.
from fixtures.gopher_server import File, GopherServer
from fixtures.screen import KEYS, Program
from screen.browsing import boxes, press

# Link A as item 2, 30 information lines, link B as item 33.
STRETCH = (b"0Link A\t/a\t127.0.0.1\t70\r\n" +
           b"".join(b"iInformation %02d\t\tnull.host\t1\r\n" % n for n in range(1, 31)) +
           b"0Link B\t/b\t127.0.0.1\t70\r\n.\r\n")


def bar_row(p):
    return next((r for r in range(3, p.rows) if p.cell(r, 3)[2] == 2), None)


def test_down_scrolls_over_information_lines_until_the_next_link_shows():
    # 20 rows: 17 menu rows.
    with GopherServer({"/m": STRETCH}) as srv, \
            Program(["gopher://127.0.0.1:%d/1/m" % srv.port], rows=20) as p:
        p.wait_until(lambda p: bar_row(p) == 4, what="the bar on link A")
        for n in range(1, 16):
            top = "║ Information %02d" % (n - 1) if n > 1 else "║ [TXT] Link A"
            press(p, "down")
            p.wait_until(lambda p: p.row(3).startswith(top), what="the view %d rows down" % n)
            assert bar_row(p) == (3 if n == 1 else None)
        assert "/0/a" in p.row(20)
        press(p, "down")
        p.wait_until(lambda p: bar_row(p) == 19 and "/0/b" in p.row(20), what="link B")
        assert p.row(3).startswith("║ Information 15")
        assert p.cell(18, 80)[1:] == (0, 3)  # the thumb at the bottom


def test_rows_are_wrapped_or_cut_to_a_narrow_screen():
    menu = (b"i" + b"word " * 12 + b"\r\n" +
            b"0" + b"x" * 50 + b"\t/long\t127.0.0.1\t70\r\n" +
            b"i\r\n")
    with GopherServer({"/m": menu}) as srv, \
            Program(["gopher://127.0.0.1:%d/1/m" % srv.port], cols=40, rows=20) as p:
        p.wait_for("xxx...")
        assert p.row(4) == "║ " + "word " * 7 + "  ║"
        assert p.row(5) == "║ " + ("word " * 5)[:-1] + " " * 13 + "║"
        assert p.row(6) == "║ [TXT] " + "x" * 27 + "... ║"
        assert p.row(7).startswith("║ (The server sent a malformed item ")
        assert p.cell(7, 3)[1] == 4 and p.row(8).startswith("║ here) ")


def test_a_broken_link_is_refused_and_the_menu_stays():
    menu = b"1No host\t/x\t\t70\r\n.\r\n"
    with GopherServer({"/m": menu}) as srv, \
            Program(["gopher://127.0.0.1:%d/1/m" % srv.port]) as p:
        p.wait_until(lambda p: bar_row(p) == 4, what="the menu")
        press(p, "enter")
        text = "The selected link appears to be broken. I won't follow it! Press any key..."
        p.wait_until(lambda p: text in boxes(p), what="the refusal")
        press(p, "x")
        srv.wait_requests(2)
        p.wait_until(lambda p: not boxes(p) and bar_row(p) == 4, what="the menu again")
        assert srv.requests == [b"/m\r\n", b"/m\r\n"]


def test_the_reader_expands_tabs_and_wraps_long_lines():
    text = b"a\tb\r\n" + b"long " * 20 + b"\r\n.\r\n"
    with GopherServer({"/t": text}) as srv, \
            Program(["gopher://127.0.0.1:%d/0/t" % srv.port]) as p:
        p.wait_for("File size: 0.11 KiB")
        assert p.row(3) == "║a        b".ljust(79) + "║"
        assert p.row(4) == "║" + ("long " * 15).ljust(78) + "║"
        assert p.row(5) == "║" + ("long " * 5).ljust(78) + "║"
        assert p.row(6) == "║" + " " * 78 + "║"
        assert p.cell(6, 2)[1:] == (7, 1)


def test_an_escape_typed_during_end_on_a_large_page_is_acted_on(tmp_path):
    # End on 64 MiB of short lines still counts them when the Escape comes:
    # the quit question shows, and after a no the end of the page does.
    page = tmp_path / "page"
    with open(page, "wb") as f:
        f.write(b"HEAD\n" + b"a line\n" * ((64 << 20) // 7) + b"TAIL\n")
    with GopherServer({"/p": File(str(page))}) as srv, \
            Program(["127.0.0.1:%d/0/p" % srv.port]) as p:
        p.wait_until(lambda p: p.row(3).startswith("║HEAD") and "File size:" in p.row(25),
                     timeout=30, what="the first screen")
        p.send(KEYS["end"] + KEYS["esc"])
        p.wait_for("You are going to quit", timeout=10)
        p.send("n")
        p.wait_until(lambda p: p.row(24).startswith("║TAIL"), timeout=30, what="the end")
        p.send(KEYS["esc"])
        p.wait_for("You are going to quit", timeout=10)
        p.send("y")
        assert p.wait_exit(10) == 0
