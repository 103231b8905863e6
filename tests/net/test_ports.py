# A port that rounds to no TCP port (outside 1 to 65535) makes a locator
# that is never tried: batch refuses it as an invalid locator, the address
# prompt opens with it to be mended, a menu link with it is a broken link;
# the session goes on. A port inside the range keeps its reading (1e3 is
# port 1000).
import pytest

from fixtures.batch import fetched, run, SAVED
from fixtures.gopher_server import GopherServer
from screen.browsing import press

OUT_OF_RANGE = ["[::1]:99999/0/x", "localhost:-1/0/x", "127.0.0.1:70000/0/x", "127.0.0.1:0.4/0/x",
                "127.0.0.1:65535.5/0/x"]


@pytest.mark.parametrize("locator", OUT_OF_RANGE)
def test_batch_refuses_a_port_out_of_range_as_an_invalid_locator(tmp_path, locator):
    code, lines = run([locator, "--saveto=out"], tmp_path)
    assert (code, lines) == (1, ["The specified gopher URL is invalid."])
    assert list(tmp_path.iterdir()) == []


def test_a_port_written_with_an_exponent_is_read_as_its_value(tmp_path):
    # 1e3 is port 1000: a server there is reached, the resource saved.
    try:
        srv = GopherServer({"/doc": b"at port 1000\r\n"}, port=1000)
    except OSError:
        pytest.skip("port 1000 is taken here")
    with srv:
        code, lines = run(["127.0.0.1:1e3/0/doc", "--saveto=out"], tmp_path)
    assert (code, lines) == (0, fetched("/doc") + [SAVED])
    assert (tmp_path / "out").read_bytes() == b"at port 1000\r\n"


def test_a_typed_port_out_of_range_opens_the_prompt_again_with_it(program):
    with GopherServer({"/doc": b"Mended and reached\r\n"}) as srv:
        p = program()
        p.wait_for("gopher://")
        p.send("127.0.0.1:70000/0/doc\r")
        p.wait_for("Wrong URL!")
        p.wait_until(lambda p: "gopher://127.0.0.1:70000/0/doc" in p.row(2) and
                     "Wrong URL!" not in p.dump(), what="the prompt with the locator")
        assert b"Connecting" not in p.output()
        for _ in "70000/0/doc":
            press(p, "backspace")
        p.send("%d/0/doc\r" % srv.port)
        p.wait_for("Mended and reached")


def test_a_menu_link_with_a_port_out_of_range_is_broken_and_the_menu_stays(program):
    menu = b"0Too far\t/x\t127.0.0.1\t70000\r\n0Below\t/x\t127.0.0.1\t-1\r\n.\r\n"
    with GopherServer({"": menu}) as srv:
        p = program(["127.0.0.1:%d/1" % srv.port])
        for key in ("enter", "down", "enter"):
            p.wait_until(lambda p: "Too far" in p.dump() and "broken" not in p.dump(),
                         what="the menu")
            press(p, key)
            if key == "enter":
                p.wait_for("The selected link appears to be broken.")
                press(p, " ")
        p.wait_until(lambda p: "broken" not in p.dump(), what="the menu again")
        # Refused links lead back to the menu, fetched again; nothing else.
        assert set(srv.requests) == {b"\r\n"}
        press(p, "esc")
        p.wait_for("Are you sure?")
        p.send("y")
        assert p.wait_exit() == 0
