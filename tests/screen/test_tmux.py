# In a real terminal, tmux, read back from what its pane shows.
# Characters tmux counts otherwise than the program does (or draws nothing
# for them) keep every row in place; scripts whose vowel signs take cells of
# their own fill their rows exactly; the terminal is put right whatever
# another program left in it; fields stand apart on eight colours; a cursor
# that cannot hide waits out of the way.
import subprocess
import time

import pytest

from fixtures.gopher_server import GopherServer
from fixtures.screen import _ansi_index, _program_colour, binary
from fixtures.tmux import COLS, ROWS, capture, command, frame_intact, pane, start, wait_for

# Each sample and the cells the program gives it.
SAMPLES = [
    ("\u1112\u1161\u11ab\u1100\u1173\u11af", 4),     # Hangul syllables of jamo
    ("\U0001F468\u200d\U0001F469\u200d\U0001F467", 6),  # emoji joined by U+200D
    ("a\u200db", 2),                                   # U+200D between letters
    ("\u2764\ufe0f", 2),                               # emoji presentation selector
    ("1\ufe0f\u20e3", 2),                              # keycap
    ("\U0001FAF8\U0001FAF8\U0001FAF8", 6),             # newer than tmux's tables
    ("\U0001F44D\U0001F3FD", 4),                       # emoji and skin tone modifier
    ("\U0001F1EB\U0001F1F7", 2),                       # a flag's regional indicators
    ("\u231a", 2),                                     # emoji wide since Unicode 9
    ("\U0002EBF0", 1),                                 # unknown to the program's tables
    ("\u0378", 1),                                     # unassigned
    ("\u6f22\u5b57 ok", 7),                            # wide characters all agree on
]


def line(n, sample, width):
    dots = 78 - 4 - width - 2
    return "r%02d %s |%s" % (n, sample, "." * dots), dots


def pages(port):
    menu = "0Samples\t/s\t127.0.0.1\t%d\r\n" % port + "i%s\t\th\t1\r\n" % ("X" * 76) * 20
    text, rows = [], []
    for n, (sample, width) in enumerate((SAMPLES * 2)[:ROWS - 3]):
        shown, dots = line(n, sample, width)
        text.append(shown)
        rows.append((n, dots))
    return menu.encode(), "\r\n".join(text).encode(), rows


# A page of characters tmux counts otherwise, drawn over a full page of
# other text: no cell of the page before survives, the text after each
# character stands where it was drawn, and the frame's right border stands
# on every row.
def test_characters_tmux_counts_otherwise_keep_every_row_in_place(tmux):
    with GopherServer({}) as srv:
        menu, text, rows = pages(srv.port)
        srv.routes.update({"/": menu, "/s": text})
        command = "%s 127.0.0.1:%d/1/" % (binary(), srv.port)
        # tmux's own description where the system has it, else the older one
        term = "tmux-256color" if subprocess.run(["infocmp", "tmux-256color"], capture_output=True,
                                                 timeout=10).returncode == 0 else "screen"
        tmux("new-session", "-d", "-s", "t", "-x", str(COLS), "-y", str(ROWS),
             "env", "TERM=" + term, "sh", "-c", command)
        wait_for(tmux, lambda s: s[23].startswith("║ " + "X" * 76), "the full page")
        tmux("send-keys", "-t", "t", "Enter")
        shown = wait_for(tmux, lambda s: s[2 + len(rows) - 1].startswith("║r%02d" % (len(rows) - 1)),
                         "the samples")
        time.sleep(0.5)  # anything a late frame would still change
        shown = capture(tmux)
        report = "\n".join(shown)
        assert not any("X" in row for row in shown), report
        assert not any("\u200d" in row for row in shown), report
        for n, dots in rows:
            row = shown[2 + n]
            assert row.startswith("║r%02d " % n), report
            assert row.endswith(" |" + "." * dots + "║"), (n, report)
            middle = row[5:len(row) - dots - 3]
            assert not set(middle) & set("X.|║"), (n, report)
        for row in shown[2 + len(rows):24]:
            assert row.startswith("║") and row.endswith("║") and row[1:-1].strip() == "", report


SCRIPTS = {
    "hindi": "हिन्दी विकिपीडिया एक मुक्त ज्ञानकोश है जिसे कोई भी संपादित कर सकता है।",
    "tamil": "தமிழ் விக்கிப்பீடியா ஒரு கட்டற்ற கலைக்களஞ்சியம் ஆகும், யாரும் தொகுக்கலாம்.",
    "bengali": "বাংলা উইকিপিডিয়া একটি মুক্ত বিশ্বকোষ, যে কেউ এটি সম্পাদনা করতে পারেন।",
}


@pytest.mark.parametrize("script", sorted(SCRIPTS))
def test_pages_in_scripts_with_spacing_vowel_signs_fill_their_rows_exactly(tmux, script):
    # Lines longer than a row, more of them than the screen holds, and a
    # menu whose information lines are cut at the edge.
    page = "\r\n".join("%02d %s" % (n, SCRIPTS[script] * 2) for n in range(60)).encode()
    with GopherServer({"/t": page}) as srv:
        srv.routes["/"] = ("0%s\t/t\t127.0.0.1\t%d\r\n" % (SCRIPTS[script] * 2, srv.port) +
                           "i%s\t\th\t1\r\n" % (SCRIPTS[script] * 2)).encode()
        start(tmux, command(srv, "1/"), "tmux-256color")
        shown = wait_for(tmux, lambda s: "[TXT]" in s[3], "the menu")
        assert frame_intact(shown), "\n".join(shown)
        tmux("send-keys", "-t", "t", "Enter")
        shown = wait_for(tmux, lambda s: s[2].startswith("║00 "), "the page")
        assert frame_intact(shown), "\n".join(shown)
        tmux("send-keys", "-t", "t", "NPage")
        shown = wait_for(tmux, lambda s: not s[2].startswith("║00 "), "the next page")
        time.sleep(0.3)
        shown = capture(tmux)
        assert frame_intact(shown), "\n".join(shown)


MENU = b"0First\t/t\t127.0.0.1\t70\r\n7Search\t/s\t127.0.0.1\t70\r\n"
TEXT = "\r\n".join("line %02d of the text" % n for n in range(1, 61)).encode()


def text_rows_right(shown, first):
    return all(shown[r].startswith("║line %02d of the text " % (first + r - 2)) for r in range(2, 24))


def in_line_drawing(tmux):
    """Whether a cell of the pane is shown in the line-drawing set, which
    tmux marks with shift-out in what it gives back."""
    return "\x0e" in tmux("capture-pane", "-p", "-e", "-t", "t")


# What another program may leave: the line-drawing set in G0, or shifted
# out to it in G1, and a scroll region; the start-up puts it right, and so
# does Ctrl-L when it comes behind the program's back.
LEFTOVERS = {
    "line drawing": "printf '\\033(0'",
    "shifted out to line drawing": "printf '\\033)0\\016'",
    "a scroll region": "printf '\\033[5;10r'",
}


@pytest.mark.parametrize("term", ["tmux-256color", "xterm-256color"])
@pytest.mark.parametrize("leftover", sorted(LEFTOVERS))
def test_the_terminal_is_put_right_at_start_and_by_ctrl_l(tmux, term, leftover):
    with GopherServer({"/t": TEXT}) as srv:
        later = "(sleep 1.5; %s) & " % LEFTOVERS[leftover]
        start(tmux, command(srv, "0/t"), term, before=LEFTOVERS[leftover] + "; " + later)
        shown = wait_for(tmux, lambda s: text_rows_right(s, 1), "the text")
        tmux("send-keys", "-t", "t", "Down")
        shown = wait_for(tmux, lambda s: text_rows_right(s, 2), "the text a line on")
        assert frame_intact(shown) and not in_line_drawing(tmux), "\n".join(shown)
        time.sleep(1.5)  # the leftover again, behind the program's back
        tmux("send-keys", "-t", "t", "C-l")
        time.sleep(0.3)
        tmux("send-keys", "-t", "t", "Down")
        shown = wait_for(tmux, lambda s: text_rows_right(s, 3), "the text another line on")
        assert frame_intact(shown) and not in_line_drawing(tmux), "\n".join(shown)


def background(screen, row, col):
    ch = screen.buffer[row - 1][col - 1]
    fg = _program_colour(_ansi_index(ch.fg), 7, ch.bold)
    bg = _program_colour(_ansi_index(ch.bg), 0)
    return fg if ch.reverse else bg


@pytest.mark.parametrize("term", ["xterm", "screen"])
def test_on_eight_colours_the_fields_stand_apart_from_what_is_around_them(tmux, term):
    with GopherServer({"/": MENU}) as srv:
        start(tmux, command(srv, "1/"), term)
        wait_for(tmux, lambda s: "Search" in s[4], "the menu")
        screen = pane(tmux)
        assert background(screen, 2, 20) != background(screen, 3, 20), "address bar over the page"
        tmux("send-keys", "-t", "t", "Down")
        wait_for(tmux, lambda s: "/7/s" in s[24], "the search link")
        tmux("send-keys", "-t", "t", "Enter")
        shown = wait_for(tmux, lambda s: any("Enter a query..." in row for row in s), "the dialog")
        row = next(r for r, line in enumerate(shown, 1) if "Enter a query..." in line)
        col = shown[row - 1].index("Enter a query...") + 1
        screen = pane(tmux)
        box, field = background(screen, row, col), background(screen, row + 2, col)
        assert box != field, "the query field in its box"
        assert background(screen, row + 2, col + 35) == field, "the whole field"


def cursor(tmux):
    x, y = tmux("display-message", "-p", "-t", "t", "#{cursor_x} #{cursor_y}").split()
    return int(y) + 1, int(x) + 1


def test_a_cursor_that_cannot_hide_waits_at_the_status_line_or_the_edit_point(tmux):
    with GopherServer({"/": MENU}) as srv:
        start(tmux, command(srv, "1/"), "vt100")
        wait_for(tmux, lambda s: "Search" in s[4] and "URL: gopher://" in s[24], "the menu")
        deadline = time.monotonic() + 5
        while cursor(tmux) != (ROWS, 1) and time.monotonic() < deadline:
            time.sleep(0.05)
        assert cursor(tmux) == (ROWS, 1)
        tmux("send-keys", "-t", "t", "Down")
        wait_for(tmux, lambda s: "/7/s" in s[24], "the second link")
        time.sleep(0.3)
        assert cursor(tmux) == (ROWS, 1)
        tmux("send-keys", "-t", "t", "Tab")
        time.sleep(0.3)
        tmux("send-keys", "-t", "t", "ab")
        typed = "127.0.0.1:%d/1/ab" % srv.port
        wait_for(tmux, lambda s: s[1].startswith("╔ [gopher://%s." % typed), "the letters typed")
        time.sleep(0.3)
        assert cursor(tmux) == (2, 13 + len(typed))
