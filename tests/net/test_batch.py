# The --saveto= run against loopback gopher servers: what it saves, what it
# sends, and the line and exit code of every outcome.
import os
import random
import resource
import shutil
import signal
import socket
import subprocess
import time

import pytest

from fixtures.gopher_server import CloseAtOnce, GopherServer, Reset, Slow, Stall, Stream
from fixtures.batch import FAILED, SAVED, UNRESOLVABLE, fetched, run, run_with_errors
from fixtures.loopback import free_port
from fixtures.saves import bytes_written
from fixtures.screen import binary

@pytest.fixture
def server():
    data = {"/zero": b"", "/ctl": bytes([0, 10, 13, 255]) * 3, "/close": CloseAtOnce(),
            "/reset": Reset(b"partial"), "/big": random.Random(1).randbytes(5 << 20),
            "/bigreset": Reset(random.Random(2).randbytes(5 << 20)), "/endless": Stream(),
            "/find": b"found"}
    with GopherServer(data) as srv:
        srv.data = data
        yield srv


@pytest.mark.parametrize("selector", ["/zero", "/ctl", "/big", "/close"])
def test_resource_saved_byte_for_byte(server, tmp_path, selector):
    code, lines = run(["gopher://127.0.0.1:%d/9%s" % (server.port, selector),
                       "--saveto=out"], tmp_path)
    assert (code, lines) == (0, fetched(selector) + [SAVED])
    expected = b"" if selector == "/close" else server.data[selector]
    assert (tmp_path / "out").read_bytes() == expected


@pytest.mark.parametrize("locator, request_bytes", [
    ("gopher://127.0.0.1:{port}/9/find", b"/find\r\n"),
    ("gopher://127.0.0.1:{port}/7/find", b"/find\r\n"),      # no query words
    ("gopher://127.0.0.1:{port}/", b"\r\n"),
    ("127.0.0.1:{port}", b"\r\n"),
    ("gopher://127.0.0.1:{port}/0/a\tb", b"/a\tb\r\n"),
])
def test_request_is_the_selector_and_a_line_end(server, tmp_path, locator, request_bytes):
    code, _ = run([locator.format(port=server.port), "--saveto=out"], tmp_path)
    assert code == 0
    assert server.requests == [request_bytes]


def test_host_name_is_resolved_first(server, tmp_path):
    code, lines = run(["gopher://localhost:%d/0/find" % server.port, "--saveto=out"], tmp_path)
    assert (code, lines) == (0, ["Resolving..."] + fetched("/find") + [SAVED])


def test_spaces_around_the_name_are_trimmed_and_later_arguments_ignored(server, tmp_path):
    code, lines = run(["gopher://127.0.0.1:%d/0/find" % server.port, "--saveto=  out  ",
                       "--help", "127.0.0.1:1/0/other"], tmp_path)
    assert (code, lines) == (0, fetched("/find") + [SAVED])
    assert (tmp_path / "out").read_bytes() == b"found"


def test_refusals_before_any_fetch(server, tmp_path):
    url = "gopher://127.0.0.1:%d/0/find" % server.port
    (tmp_path / "taken").write_bytes(b"keep")
    cases = [
        ([url, "--saveto="], "Please specify a valid filename to the \"--saveto=\" parameter."),
        ([url, "--saveto=   "], "Please specify a valid filename to the \"--saveto=\" parameter."),
        ([url, "--saveto=taken"], "The specified file already exists. Please specify another one."),
        (["--saveto=out", url], "The specified gopher URL is invalid."),
        (["--saveto=out"], "The specified gopher URL is invalid."),
    ]
    for args, line in cases:
        assert run(args, tmp_path) == (1, [line]), args
    assert server.requests == []
    assert sorted(os.listdir(tmp_path)) == ["taken"]
    assert (tmp_path / "taken").read_bytes() == b"keep"


def make_socket(path):
    with socket.socket(socket.AF_UNIX) as s:
        s.bind(str(path))


# Looked at, never opened: a FIFO would hold the program in its open.
TARGETS = {
    "directory": os.mkdir,
    "fifo": os.mkfifo,
    "socket": make_socket,
    "dangling symlink": lambda path: os.symlink("nowhere", path),
    "symlink to a fifo": lambda path: (os.mkfifo(path.parent / "fifo"),
                                       os.symlink("fifo", path)),
}


@pytest.mark.parametrize("kind", TARGETS)
def test_a_target_that_exists_in_any_form_is_refused_before_any_request(server, tmp_path, kind):
    TARGETS[kind](tmp_path / "taken")
    before = sorted(os.listdir(tmp_path))
    url = "gopher://127.0.0.1:%d/0/find" % server.port
    assert run([url, "--saveto=taken"], tmp_path, timeout=10) == (
        1, ["The specified file already exists. Please specify another one."])
    assert server.requests == []
    assert sorted(os.listdir(tmp_path)) == before
    assert not os.path.exists(tmp_path / "nowhere")


def test_failures_during_the_fetch_save_nothing(server, tmp_path):
    refused = free_port()
    cases = [
        (["gopher://%s/0/" % UNRESOLVABLE, "--saveto=out"],
         ["Resolving...", "ERROR: Failed to resolve host!", FAILED]),
        (["gopher://127.0.0.1:%d/0/" % refused, "--saveto=out"],
         ["Connecting to 127.0.0.1...", "Network error: Failed connection"]),
    ]
    for args, lines in cases:
        assert run(args, tmp_path) == (1, lines), args
    assert os.listdir(tmp_path) == []


def test_a_target_that_cannot_be_created_fails_before_any_request(server, tmp_path):
    (tmp_path / "plain").write_bytes(b"keep")
    url = "gopher://127.0.0.1:%d/0/find" % server.port
    for target, reason in [("no/such/dir", "No such file or directory"),
                           ("plain/out", "Not a directory")]:
        assert run_with_errors([url, "--saveto=" + target], tmp_path) == (1, [FAILED], [reason])
    assert server.requests == []
    assert os.listdir(tmp_path) == ["plain"]


def test_write_error_removes_the_partial_file(server, tmp_path):
    """A file size limit is a write failure, with SIGXFSZ at its default."""
    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (65536, 65536))

    result = run_with_errors(["gopher://127.0.0.1:%d/9/big" % server.port, "--saveto=out"],
                             tmp_path, preexec_fn=small_files)
    assert result == (1, fetched("/big") + [FAILED], ["File too large"])
    assert os.listdir(tmp_path) == []


def test_an_endless_stream_is_written_as_it_arrives(server, tmp_path):
    """The bytes go to the file as they arrive, not to memory first: the
    stream fills the file until the file size limit stops it."""
    def limits():
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (256 << 20, 256 << 20))

    result = run_with_errors(["gopher://127.0.0.1:%d/9/endless" % server.port,
                              "--saveto=out"], tmp_path, timeout=60, preexec_fn=limits)
    assert result == (1, fetched("/endless") + [FAILED], ["File too large"])
    assert os.listdir(tmp_path) == []


def test_file_that_appears_during_the_fetch_is_left_alone(tmp_path):
    with GopherServer({"/slow": Slow(b"abcd", piece=2, delay=1)}) as srv:
        child = subprocess.Popen([binary(), "gopher://127.0.0.1:%d/9/slow" % srv.port,
                                  "--saveto=out"], cwd=tmp_path, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            assert srv.wait_requests(1)
            (tmp_path / "out").write_bytes(b"mine")
            out, err = child.communicate(timeout=20)
        finally:
            child.kill()
    assert child.returncode == 1
    assert out.decode().split("\n")[-2] == FAILED
    assert err.decode() == "File exists\n"
    assert os.listdir(tmp_path) == ["out"]
    assert (tmp_path / "out").read_bytes() == b"mine"


@pytest.mark.parametrize("selector", ["/reset", "/bigreset"])
def test_a_reset_is_an_interruption_and_saves_nothing(server, tmp_path, selector):
    result = run_with_errors(["gopher://127.0.0.1:%d/9%s" % (server.port, selector),
                              "--saveto=out"], tmp_path)
    assert result == (1, fetched(selector) + ["The transfer was interrupted. Nothing was saved."],
                      ["Connection reset by peer"])
    assert os.listdir(tmp_path) == []


def saving(tmp_path, port):
    """A batch run that is in the middle of writing its file."""
    child = subprocess.Popen([binary(), "gopher://127.0.0.1:%d/9/slow" % port, "--saveto=out"],
                             cwd=tmp_path, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while not bytes_written(child.pid, tmp_path):
        assert time.monotonic() < deadline and child.poll() is None, "no bytes written"
        time.sleep(0.02)
    return child


@pytest.mark.parametrize("sig", [signal.SIGKILL, signal.SIGTERM, signal.SIGINT, signal.SIGHUP,
                                 signal.SIGUSR1, signal.SIGALRM])
def test_a_save_ended_by_a_signal_leaves_no_file_under_its_name(tmp_path, sig):
    with GopherServer({"/slow": Slow(b"x" * 4096, piece=1024, delay=0.3)}) as srv:
        child = saving(tmp_path, srv.port)
        child.send_signal(sig)
        assert child.wait(timeout=10) == -sig
    left = os.listdir(tmp_path)
    assert "out" not in left
    if sig != signal.SIGKILL:  # nothing can remove the temporary file then
        assert left == []


def test_closed_standard_descriptors_are_never_taken_by_the_socket(server, tmp_path):
    def close_standard():
        for fd in (0, 1, 2):
            os.close(fd)

    done = subprocess.run([binary(), "gopher://127.0.0.1:%d/9/find" % server.port,
                           "--saveto=out"], cwd=tmp_path, preexec_fn=close_standard,
                          timeout=20)
    assert done.returncode == 0
    assert server.requests == [b"/find\r\n"]
    assert (tmp_path / "out").read_bytes() == b"found"


def test_slow_and_late_servers_are_waited_for(tmp_path):
    data = bytes(range(256)) * 4
    routes = {"/slow": Slow(data, piece=256, delay=0.5), "/late": Stall(2, b"late")}
    with GopherServer(routes) as srv:
        for selector, content in [("/slow", data), ("/late", b"late")]:
            out = tmp_path / selector[1:]
            code, lines = run(["gopher://127.0.0.1:%d/9%s" % (srv.port, selector),
                               "--saveto=" + str(out)], tmp_path)
            assert (code, lines) == (0, fetched(selector) + [SAVED])
            assert out.read_bytes() == content


def test_silent_server_is_given_up_after_a_minute(tmp_path):
    with GopherServer({"/silent": Slow(b"ab", piece=1, delay=120)}) as srv:
        start = time.monotonic()
        code, lines = run(["gopher://127.0.0.1:%d/9/silent" % srv.port, "--saveto=out"],
                          tmp_path, timeout=75)
        took = time.monotonic() - start
    assert (code, lines) == (1, fetched("/silent") + ["The transfer was interrupted. Nothing was saved."])
    assert 59 <= took < 70
    assert os.listdir(tmp_path) == []


GOPHER_ROOT = {
    "notes.txt": b"first line\r\nsecond line\n",
    "data.bin": bytes(range(256)) * 64,
    "sub/deep.txt": b"deep\n",
}


@pytest.fixture
def gophernicus(tmp_path):
    root = tmp_path / "root"
    for name, content in GOPHER_ROOT.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_bytes(content)
    port = free_port()
    server = ("/usr/sbin/gophernicus -h 127.0.0.1 -p %d -r %s -nv -nr -ns -nm -nd -na -nt -nx -nu"
              % (port, root))
    relay = subprocess.Popen(["socat", "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr,fork" % port,
                              "EXEC:" + server], stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        yield port
    finally:
        relay.terminate()
        relay.wait(timeout=5)


@pytest.mark.skipif(not (shutil.which("socat") and os.path.exists("/usr/sbin/gophernicus")),
                    reason="needs socat and gophernicus")
@pytest.mark.parametrize("path", ["1/", "1/sub/", "0/notes.txt", "9/data.bin", "0/sub/deep.txt"])
def test_real_server_content_saved_as_curl_gets_it(gophernicus, tmp_path, path):
    url = "gopher://127.0.0.1:%d/%s" % (gophernicus, path)
    code, lines = run([url, "--saveto=mine"], tmp_path)
    assert (code, lines[-1]) == (0, SAVED)
    subprocess.run(["curl", "-s", "-o", str(tmp_path / "curls"), url], check=True, timeout=20)
    mine = (tmp_path / "mine").read_bytes()
    assert mine == (tmp_path / "curls").read_bytes()
    if path.startswith("1"):
        assert b"\t127.0.0.1\t%d\r\n" % gophernicus in mine
    elif path.startswith("9"):   # the server sends text with its own line ends
        assert mine == GOPHER_ROOT[path.split("/", 1)[1]]
