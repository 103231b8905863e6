# The screen drawn again from memory where the terminal lost it: Ctrl-L in
# every view, prompt and dialog, and a SIGWINCH that leaves the size as it
# was (a multiplexer may change cells on one), each bring back every cell;
# a declined quit question leaves no box behind.
import signal

import pytest

from fixtures.gopher_server import GopherServer
from fixtures.screen import Program
from screen.browsing import boxes, press, type_address, type_field, wait_message

MENU = (b"iWelcome to the menu\t\th\t1\r\n7Search\t/find\t127.0.0.1\t%d\r\n"
        b"0A text\t/text\t127.0.0.1\t%d\r\n.\r\n")
TEXT = b"".join(b"Line %02d of the text\r\n" % n for n in range(1, 40))


def cells(p):
    return [[p.cell(r, c) for c in range(1, p.cols + 1)] for r in range(1, p.rows + 1)]


def damage(p):
    """The terminal shows something else, behind the program's back: a
    cleared screen with a few stray words in other colours."""
    p._pump(0.2)
    before = cells(p)
    p.stream.feed("\x1b[0m\x1b[2J\x1b[5;5H\x1b[31;42mgarbage\x1b[12;30Hmore garbage\x1b[0m")
    assert cells(p) != before
    return before


def restores(p, before, what):
    p.wait_until(lambda p: cells(p) == before, what="every cell back after " + what)


def refresh(p):
    press(p, "\x0c")


def same_size_resize(p):
    p.kill(signal.SIGWINCH)


@pytest.fixture
def site():
    with GopherServer({"/text": TEXT, "/find": b"iFound\t\th\t1\r\n.\r\n"}) as srv:
        srv.routes["/menu"] = MENU % (srv.port, srv.port)
        yield srv


def open_menu(p):
    p.wait_for("Welcome to the menu")


def open_text(p):
    open_menu(p)
    press(p, "down")
    p.wait_until(lambda p: p.cell(6, 3)[2] == 2, what="the text link selected")
    press(p, "enter")
    p.wait_for("Line 01 of the text")


def open_help(p):
    open_menu(p)
    press(p, "f1")
    wait_message(p, "Available keys in menu mode:")


def open_address(p, text="abc"):
    """The address prompt over the menu, text typed after its locator."""
    open_menu(p)
    locator = p.row(2)[12:].split(".....")[0].rstrip(".")
    press(p, "tab")
    type_field(p, 2, 13, p.cols - 15, locator, text)
    return locator


def open_query(p):
    open_menu(p)
    p.wait_until(lambda p: p.cell(5, 3)[2] == 2, what="the search link selected")
    press(p, "enter")
    p.wait_for("Enter a query")
    press(p, "c")
    p.wait_for("c ")


def open_quit_question(p):
    open_menu(p)
    press(p, "esc")
    wait_message(p, "Are you sure? [Y/N]")


@pytest.mark.parametrize("state", [open_menu, open_text, open_help, open_address, open_query,
                                   open_quit_question])
@pytest.mark.parametrize("repaint", [refresh, same_size_resize])
def test_every_cell_comes_back(site, state, repaint):
    with Program(["127.0.0.1:%d/1/menu" % site.port]) as p:
        state(p)
        before = damage(p)
        repaint(p)
        restores(p, before, repaint.__name__)
        # The program goes on where it was.
        press(p, "\x0c")
        p._pump(0.2)
        assert cells(p) == before


def test_a_declined_quit_in_the_address_prompt_leaves_no_box(site):
    with Program(["127.0.0.1:%d/1/menu" % site.port]) as p:
        locator = open_address(p, "ab")
        press(p, "esc")
        wait_message(p, "Are you sure? [Y/N]")
        press(p, "n")
        p.wait_until(lambda p: boxes(p) == [], what="the box gone")
        # The page beneath is drawn again and typing goes on.
        assert "Welcome to the menu" in p.dump()
        type_field(p, 2, 13, p.cols - 15, locator + "ab", "c")
        assert boxes(p) == []


def test_a_declined_quit_in_the_first_prompt_leaves_no_box():
    with Program([]) as p:
        p.wait_until(lambda p: p.cursor() == (2, 13, True), what="the address prompt")
        type_address(p, "ab")
        press(p, "esc")
        wait_message(p, "Are you sure? [Y/N]")
        press(p, "n")
        p.wait_until(lambda p: boxes(p) == [], what="the box gone")
        assert all(p.row(r)[1:-1].strip() == "" for r in range(3, p.rows))
        type_field(p, 2, 13, p.cols - 15, "ab", "c")
