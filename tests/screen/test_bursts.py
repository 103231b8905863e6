# Keys that reach a line field together, as an input method commits a word
# or a terminal that does not bracket pastes sends a paste: every one is
# typed, in order; an Enter or an Escape among them counts only as the last
# of them.
from fixtures.gopher_server import GopherServer
from screen.browsing import field_shows, press

QUERY_ROW, QUERY_COL = 10, 23


def test_an_input_method_word_reaches_the_address_bar_whole(program):
    p = program()
    p.wait_until(lambda p: p.cursor() == (2, 13, True), what="the address prompt")
    p.send("漢字テスト")
    # five wide characters: ten cells, the cursor after them, dots beyond
    p.wait_until(lambda p: p.row(2)[12:27] == "漢字テスト" + "." * 10 and
                 p.cursor()[:2] == (2, 23), what="the whole word")


def search(srv):
    return ("7Search\t/find\t127.0.0.1\t%d\r\n.\r\n" % srv.port).encode()


def open_query(program, srv, term):
    srv.routes["/"] = search(srv)
    p = program(["127.0.0.1:%d/1/" % srv.port], term=term)
    p.wait_until(lambda p: "Search" in p.row(4), what="the menu")
    press(p, "enter")
    p.wait_until(lambda p: "Enter a query..." in p.row(8) and
                 p.cursor() == (QUERY_ROW, QUERY_COL, True), what="the query dialog")
    return p


def test_a_paste_sent_in_one_write_without_brackets_is_typed_whole(program):
    # The Linux console brackets no paste: its bytes arrive as keys.
    with GopherServer({"/find": b"iFound\t\th\t1\r\n.\r\n"}) as srv:
        p = open_query(program, srv, "linux")
        p.send("hello world")
        p.wait_until(lambda p: field_shows(p, QUERY_ROW, QUERY_COL, 36, "hello world"),
                     what="the pasted words")
        press(p, "enter")
        p.wait_for("Found")
        assert srv.requests[-1] == b"/find\thello world\r\n"


def test_an_enter_inside_a_burst_is_no_key_and_one_at_its_end_submits(program):
    with GopherServer({"/find": b"iFound\t\th\t1\r\n.\r\n"}) as srv:
        p = open_query(program, srv, "linux")
        p.send(b"cats\rdo\tgs\x01")
        p.wait_until(lambda p: field_shows(p, QUERY_ROW, QUERY_COL, 36, "catsdogs"),
                     what="the burst typed without its control keys")
        assert srv.requests == [b"/\r\n"]
        p.send(b" too\r")
        p.wait_for("Found")
        assert srv.requests[-1] == b"/find\tcatsdogs too\r\n"


def test_an_escape_inside_a_burst_takes_no_letter_with_it(program):
    with GopherServer({"/find": b"iFound\t\th\t1\r\n.\r\n"}) as srv:
        p = open_query(program, srv, "linux")
        p.send(b"abc\x1bxyz")
        p.wait_until(lambda p: field_shows(p, QUERY_ROW, QUERY_COL, 36, "abcxyz"),
                     what="every letter of the burst")
        press(p, "enter")
        p.wait_for("Found")
        assert srv.requests[-1] == b"/find\tabcxyz\r\n"
