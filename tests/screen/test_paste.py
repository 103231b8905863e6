# A paste where the terminal brackets it: taken whole into the address bar,
# its line feed no Enter; one event that does nothing in a menu; the
# bracketing asked for while the program runs and ended when it ends.
from fixtures.gopher_server import GopherServer
from fixtures.screen import KEYS
from screen.browsing import boxes, press

BRACKETED = 2004 << 5  # how pyte keeps a private mode


def paste(p, text):
    p.send(b"\x1b[200~" + text + b"\x1b[201~")


def test_a_paste_into_the_address_bar_opens_the_pasted_locator(program):
    with GopherServer({"/m": b"iPasted and found\t\th\t1\r\n.\r\n"}) as srv:
        p = program()
        p.wait_until(lambda p: p.cursor() == (2, 13, True), what="the address prompt")
        assert BRACKETED in p.screen.mode
        locator = b"127.0.0.1:%d/1/m" % srv.port
        paste(p, locator[:5] + b"\r\n" + locator[5:])
        p.wait_until(lambda p: p.row(2)[12:].startswith(locator.decode() + "..."),
                     what="the pasted locator")
        assert srv.requests == []
        press(p, "enter")
        p.wait_for("Pasted and found")
        assert srv.requests == [b"/m\r\n"]
        press(p, "esc")
        p.wait_for("Are you sure?")
        press(p, "y")
        assert p.wait_exit() == 0
        assert BRACKETED not in p.screen.mode


def test_a_paste_in_a_menu_does_nothing(program):
    menu = b"0First\t/a\t127.0.0.1\t70\r\n0Second\t/b\t127.0.0.1\t70\r\n.\r\n"
    with GopherServer({"/m": menu}) as srv:
        p = program(["127.0.0.1:%d/1/m" % srv.port])
        p.wait_until(lambda p: p.cell(4, 3)[2] == 2, what="the bar on the first link")
        paste(p, b"\x1b[B\r\t" + KEYS["f1"])
        press(p, "down")
        p.wait_until(lambda p: p.cell(5, 3)[2] == 2, what="the bar on the second link")
        assert srv.requests == [b"/m\r\n"] and not boxes(p)
