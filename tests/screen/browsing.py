# What the browsing tests share: pressing keys the way a user does, typing
# into fields, and reading message boxes whatever their wrapping.
import time

from fixtures.screen import KEYS


def press(p, key):
    # The program drops keys that arrive while it redraws: give it a moment.
    time.sleep(0.03)
    p.send(KEYS.get(key, key))


def field_shows(p, row, col, width, text):
    """The input field at row, col holds text, the cursor right after it."""
    shown = text if len(text) <= width else "..." + text[-(width - 3):]
    return p.row(row)[col - 1:col - 1 + len(shown)] == shown and \
        p.cursor() == (row, col + len(shown), True)


def type_field(p, row, col, width, before, text):
    """Types text key by key into a field that holds before."""
    for n in range(1, len(text) + 1):
        press(p, text[n - 1])
        p.wait_until(lambda p: field_shows(p, row, col, width, before + text[:n]),
                     what="%r typed" % text[:n])


def type_address(p, text):
    type_field(p, 2, 13, p.cols - 15, "", text)


def boxes(p):
    """The texts inside the framed boxes on the work area, each with its
    lines joined by single spaces."""
    found = []
    for top in range(3, p.rows):
        line = p.row(top)
        for left in (c for c in range(1, p.cols) if line[c] == "╔"):
            right = line.find("╗", left)
            inner = []
            for row in range(top + 1, p.rows):
                if p.row(row)[left] == "╚":
                    found.append(" ".join(" ".join(inner).split()))
                    break
                inner.append(p.row(row)[left + 1:right])
    return found


def shows_message(p, text):
    words = " ".join(text.split())
    return any(words in box for box in boxes(p))


def wait_message(p, text, timeout=5):
    p.wait_until(lambda p: shows_message(p, text), timeout, "message %r" % text)


def wait_message_gone(p, text, timeout=6):
    p.wait_until(lambda p: not shows_message(p, text), timeout, "message %r gone" % text)


def farewell_in_program_colours(p, lines):
    """The final message fills its rows in light grey on black, set by the
    program rather than left to the terminal's defaults, and the terminal is
    given back with its own colours for the shell prompt that follows."""
    for row in range(1, lines + 1):
        for ch in p.screen.buffer[row - 1].values():
            assert (ch.fg, ch.bg) == ("white", "black"), (row, p.row(row))
    assert (p.screen.cursor.attrs.fg, p.screen.cursor.attrs.bg) == ("default", "default")


def quit_saying_yes(p, answer="y"):
    """Escape, then yes: the screen is cleared to the farewell and the
    program ends with 0, without the last-visited line."""
    press(p, "esc")
    wait_message(p, "Are you sure? [Y/N]")
    press(p, answer)
    assert p.wait_exit() == 0
    assert p.row(1).startswith("See you later!")
    assert "Last visited gopher site: " not in p.dump()
    farewell_in_program_colours(p, 1)
