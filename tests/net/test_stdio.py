# The program under the standard descriptors a shell gives it: standard
# output into a pipe, a file or a terminal, standard input from a pipe, a
# file or a terminal. Output that is no terminal takes the resource byte for
# byte and nothing else; the window wants terminals on both sides.
import os
import random
import subprocess
import threading
import tty

import pyte
import pytest

from fixtures.batch import FAILED, SAVED, UNRESOLVABLE, fetched
from fixtures.gopher_server import GopherServer, Reset
from fixtures.loopback import free_port
from fixtures.screen import BANNER, binary

RESOURCES = {
    "/text": b"first line\r\nsecond line\n\tand a tab\r\n.\r\n",
    "/menu": b"iA menu\t\tnull.host\t1\r\n0A text\t/text\t127.0.0.1\t70\r\n.\r\n",
    "/binary": random.Random(3).randbytes(3 << 20) + bytes(range(256)),
    "/reset": Reset(b"x" * 100000),
}

NO_OUTPUT_TERMINAL = ("tmarten: standard output is not a terminal: "
                      "give a locator to write its resource there")
NO_KEYBOARD = "tmarten: standard input is not a terminal: the window needs a keyboard"


@pytest.fixture(scope="module")
def server():
    with GopherServer(RESOURCES) as srv:
        yield srv


class Terminal:
    """A pseudo-terminal whose output side is read as it arrives; raw, so
    that the bytes read are the bytes written."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.data = bytearray()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            self.data += chunk

    def finish(self):
        os.close(self.slave)
        self.reader.join(timeout=10)
        os.close(self.master)
        return bytes(self.data)


def run(args, tmp_path, stdin="pipe", stdout="pipe"):
    """Exit code, what reached standard output, the lines of standard error."""
    terminal = Terminal() if "terminal" in (stdin, stdout) else None
    files = {"pipe": subprocess.PIPE, "file": open(tmp_path / "out", "wb"),
             "terminal": terminal.slave if terminal else None}
    inputs = {"pipe": subprocess.PIPE, "file": subprocess.DEVNULL,
              "terminal": terminal.slave if terminal else None}
    child = subprocess.Popen([binary()] + args, cwd=tmp_path, stdin=inputs[stdin],
                             stdout=files[stdout], stderr=subprocess.PIPE,
                             env=dict(os.environ, TERM="xterm-256color"))
    try:
        out, err = child.communicate(timeout=30)
    finally:
        child.kill()
    files["file"].close()
    if stdout == "file":
        out = (tmp_path / "out").read_bytes()
    if terminal:
        shown = terminal.finish()
        out = shown if stdout == "terminal" else out
    return child.returncode, out, err.decode("latin-1").splitlines()


@pytest.mark.parametrize("selector", ["/text", "/menu", "/binary"])
@pytest.mark.parametrize("stdout, stdin, saveto", [
    ("pipe", "pipe", []), ("pipe", "file", []), ("pipe", "terminal", []),
    ("file", "terminal", []), ("file", "pipe", []),
    ("pipe", "terminal", ["--saveto=-"]), ("terminal", "terminal", ["--saveto= - "]),
])
def test_the_resource_alone_goes_to_standard_output(server, tmp_path, selector, stdout, stdin,
                                                    saveto):
    url = "127.0.0.1:%d/9%s" % (server.port, selector)
    code, out, err = run([url] + saveto, tmp_path, stdin, stdout)
    assert code == 0
    assert err == [BANNER] + fetched(selector) + [SAVED]
    resource = RESOURCES[selector]
    if stdout == "terminal":  # given back first, by what shows nothing
        assert out.endswith(resource) and screen_of(out[:-len(resource)]) == ""
    else:
        assert out == resource


def test_a_pipeline_compares_equal_to_what_the_server_sent(server, tmp_path):
    for selector in ["/text", "/menu", "/binary"]:
        (tmp_path / "expected").write_bytes(RESOURCES[selector])
        script = '"$0" "$1" 2>/dev/null | cmp - expected'
        done = subprocess.run(["/bin/sh", "-c", script, binary(),
                               "127.0.0.1:%d/1%s" % (server.port, selector)], cwd=tmp_path,
                              timeout=30, stdin=subprocess.DEVNULL, capture_output=True)
        assert done.returncode == 0, (selector, done.stdout, done.stderr)


# Failures leave standard output empty, or holding what arrived before a
# cut, and give the batch's exit code and lines on standard error.
def test_refusals_and_failures_to_standard_output(server, tmp_path):
    refused = free_port()
    cases = [
        (["gopher://:70/1"], 1, [BANNER, "The specified gopher URL is invalid."]),
        (["--saveto=-", "127.0.0.1:%d/0/text" % server.port], 1,
         [BANNER, "The specified gopher URL is invalid."]),
        (["gopher://%s/0/" % UNRESOLVABLE], 1,
         [BANNER, "Resolving...", "ERROR: Failed to resolve host!", FAILED]),
        (["127.0.0.1:%d/0/" % refused], 1,
         [BANNER, "Connecting to 127.0.0.1...", "Network error: Failed connection"]),
        ([], 1, [NO_OUTPUT_TERMINAL]),
        (["", "127.0.0.1:%d/0/text" % server.port], 1, [NO_OUTPUT_TERMINAL]),
    ]
    asked = list(server.requests)
    for args, code, lines in cases:
        assert run(args, tmp_path) == (code, b"", lines), args
    assert server.requests == asked


def test_a_cut_transfer_ends_with_1_and_says_the_output_is_incomplete(server, tmp_path):
    code, out, err = run(["127.0.0.1:%d/9/reset" % server.port], tmp_path)
    assert code == 1
    assert RESOURCES["/reset"].data.startswith(out)
    assert err == [BANNER] + fetched("/reset") + [
        "The transfer was interrupted. The output is incomplete.", "Connection reset by peer"]


def test_a_file_named_by_saveto_still_gets_the_lines_on_standard_output(server, tmp_path):
    code, out, err = run(["127.0.0.1:%d/0/text" % server.port, "--saveto=saved"], tmp_path)
    assert code == 0
    assert out.decode().splitlines() == [BANNER] + fetched("/text") + [SAVED]
    assert err == []
    assert (tmp_path / "saved").read_bytes() == RESOURCES["/text"]


def screen_of(data):
    screen = pyte.Screen(80, 25)
    pyte.ByteStream(screen).feed(data)
    return "".join(screen.display).strip()


@pytest.mark.parametrize("stdin", ["pipe", "file"])
def test_the_window_wants_a_keyboard(server, tmp_path, stdin):
    asked = list(server.requests)
    code, out, err = run(["127.0.0.1:%d/1/menu" % server.port], tmp_path, stdin, "terminal")
    assert (code, err) == (1, [NO_KEYBOARD])
    assert screen_of(out) == "", "something was drawn"
    assert server.requests == asked
