# The interactive program from its start: the screen set-up, the address
# prompt that insists on a valid locator, quitting, and the first page.
import time

import pytest

from fixtures.gopher_server import GopherServer
from fixtures.screen import Program
from fixtures.loopback import free_port
from screen.browsing import (field_shows, press, quit_saying_yes, shows_message, type_address,
                             wait_message, wait_message_gone)

TITLE = "Tallowmarten v0.83"
WRONG = "Wrong URL! Please specify a valid URL and try again."


def prompt_shows(p, text):
    return field_shows(p, 2, 13, 65, text)


def test_without_locator_the_empty_prompt_is_shown_on_a_fresh_screen():
    with Program() as p:
        p.wait_until(lambda p: prompt_shows(p, ""), what="empty prompt")
        assert p.row(1) == TITLE.center(80)
        assert p.cell(1, 1)[1:] == (14, 6)
        assert p.row(2) == "╔ [gopher://" + "." * 65 + "] ╗"
        assert p.cell(2, 1) == ("╔", 3, 0)
        assert p.cell(2, 4) == ("g", 15, 9)
        assert p.cell(2, 13) == (".", 7, 9)
        for row in range(3, 25):
            assert p.row(row) == "║" + " " * 78 + "║"
            assert p.cell(row, 2)[2] == 1 and p.cell(row, 79)[2] == 1
        assert p.row(25) == " " * 80 and p.cell(25, 1)[2] == 3
        assert not shows_message(p, WRONG)


@pytest.mark.parametrize("cols,rows", [(39, 50), (80, 19)])
def test_a_small_terminal_gets_the_warning_and_the_set_up_goes_on(cols, rows):
    with Program(cols=cols, rows=rows) as p:
        p.wait_until(lambda p: p.cursor() == (2, 13, True) and "gopher://" in p.row(2),
                     what="address prompt")
        assert b"The terminal is too small. The minimal required size is 40 columns x 20 rows." \
            in p.output()
        assert "too small" not in p.dump()


def test_an_invalid_locator_is_refused_and_asked_for_again():
    with Program() as p:
        p.wait_until(lambda p: prompt_shows(p, ""))
        type_address(p, ":70/1/x")
        press(p, "enter")
        wait_message(p, WRONG)
        wait_message_gone(p, WRONG, timeout=4)
        # Asked again, with the refused text to correct.
        p.wait_until(lambda p: prompt_shows(p, ":70/1/x"))
        for _ in range(7):
            press(p, "backspace")
        p.wait_until(lambda p: prompt_shows(p, ""))
        press(p, "enter")  # an empty entry is no entry: no message, no fetch
        time.sleep(0.3)
        assert not shows_message(p, WRONG) and prompt_shows(p, "")


def test_escape_asks_to_quit_n_goes_on_and_y_ends_the_program():
    with Program() as p:
        p.wait_until(lambda p: prompt_shows(p, ""))
        press(p, "esc")
        wait_message(p, "You are going to quit the gopherspace! Are you sure? [Y/N]")
        press(p, "n")
        type_address(p, "ab")  # the prompt still takes keys
        quit_saying_yes(p)


def test_a_locator_typed_after_tab_on_the_start_up_prompt_is_fetched_and_recorded():
    with GopherServer({"/next": b"The second page\r\n"}) as srv, Program() as p:
        srv.routes[""] = (b"iThe first page\t\tnull.host\t1\r\n"
                          b"0Next\t/next\t127.0.0.1\t%d\r\n.\r\n" % srv.port)
        p.wait_until(lambda p: prompt_shows(p, ""))
        press(p, "tab")
        type_address(p, "127.0.0.1:%d/1" % srv.port)
        press(p, "enter")
        p.wait_for("The first page")
        assert srv.requests == [b"\r\n"]
        assert p.row(2).startswith("╔ [gopher://127.0.0.1:%d/1..." % srv.port)
        p.wait_until(lambda p: "/0/next" in p.row(25), what="status line")
        press(p, "enter")
        p.wait_for("The second page")
        press(p, "backspace")  # the first page went into the history
        assert srv.wait_requests(3)
        p.wait_for("The first page")


def test_tab_on_the_prompt_for_an_invalid_locator_leaves_the_first_page_recorded():
    with GopherServer({"/next": b"The second page\r\n"}) as srv, Program(args=[":70/1/x"]) as p:
        srv.routes[""] = (b"iThe first page\t\tnull.host\t1\r\n"
                          b"0Next\t/next\t127.0.0.1\t%d\r\n.\r\n" % srv.port)
        p.wait_until(lambda p: prompt_shows(p, ":70/1/x"))
        press(p, "tab")  # keeps the locator, which is refused again
        wait_message(p, WRONG)
        wait_message_gone(p, WRONG, timeout=4)
        p.wait_until(lambda p: prompt_shows(p, ":70/1/x"))
        for _ in range(7):
            press(p, "backspace")
        type_address(p, "127.0.0.1:%d/1" % srv.port)
        press(p, "enter")
        p.wait_for("The first page")
        p.wait_until(lambda p: "/0/next" in p.row(25), what="status line")
        press(p, "enter")
        p.wait_for("The second page")
        press(p, "backspace")
        assert srv.wait_requests(3)
        p.wait_for("The first page")


def test_a_failed_connection_on_the_first_page_ends_without_last_site():
    with Program(args=["127.0.0.1:%d/1/" % free_port()]) as p:
        assert p.wait_exit(timeout=10) == 1
        assert p.row(1).startswith("Network error: Failed connection")
        assert "Last visited gopher site: " not in p.dump()
