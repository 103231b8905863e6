# A download that something ends on the way leaves nothing behind: killed
# (SIGKILL, which nothing can catch) at any point of the transfer, on a
# memory file system and on a disk, there is either the whole file or no
# file, and never a temporary one; a target directory renamed meanwhile
# takes the download along, whole or given up.
import os
import random
import shutil
import signal
import subprocess
import tempfile
import time

import pytest

from fixtures.gopher_server import GopherServer
from fixtures.saves import bytes_written
from fixtures.screen import binary

DATA = random.Random(3).randbytes(3 << 20)


class Held:
    """Sends the first `at` bytes of `data`, then the rest once `go` is set."""

    def __init__(self, data, at, go):
        self.data, self.at, self.go = data, at, go


class HoldingServer(GopherServer):
    def _answer(self, conn, answer):
        if not isinstance(answer, Held):
            return super()._answer(conn, answer)
        conn.sendall(answer.data[:answer.at])
        while not answer.go() and not self._stop.wait(0.05):
            pass
        if not self._stop.is_set():
            conn.sendall(answer.data[answer.at:])


def file_system_dir(base):
    if not os.path.isdir(base) or not os.access(base, os.W_OK):
        pytest.skip("no writable %s here" % base)
    return tempfile.mkdtemp(prefix="tm-kill-", dir=base)


@pytest.fixture(params=["/dev/shm", "/var/tmp"], ids=["tmpfs", "disk"])
def target_dir(request):
    path = file_system_dir(request.param)
    yield path
    shutil.rmtree(path, ignore_errors=True)


def start_download(port, selector, out):
    return subprocess.Popen([binary(), "127.0.0.1:%d/9%s" % (port, selector), "--saveto=" + out],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def wait_for(what, condition, timeout=10):
    deadline = time.monotonic() + timeout
    while not condition():
        assert time.monotonic() < deadline, "never came: " + what
        time.sleep(0.005)


# Points of the transfer: bytes written to the file when the kill comes;
# None: the whole resource sent and the connection closed, so the kill
# meets the program anywhere from the last bytes to its exit.
POINTS = [0, 1, 4095, 65537, 1 << 20, len(DATA) - 1, None]


def test_a_kill_at_any_point_leaves_the_whole_file_or_nothing(target_dir):
    with HoldingServer({}) as srv:
        for n, point in enumerate(POINTS):
            out = os.path.join(target_dir, "out%d" % n)
            srv.routes["/d%d" % n] = Held(DATA, point or 0, lambda: point is None)
            program = start_download(srv.port, "/d%d" % n, out)
            try:
                if point is None:
                    # The file is made before the request is sent; once
                    # written it has a name and is closed.
                    wait_for("the whole resource written", lambda: srv.wait_requests(n + 1, 0) and
                             (program.poll() is not None or
                              bytes_written(program.pid, target_dir) in (None, len(DATA))))
                else:
                    # The file is made before the request is sent: a kill
                    # before the request has come would meet no transfer.
                    wait_for("%d bytes written" % point, lambda: srv.wait_requests(n + 1, 0) and
                             bytes_written(program.pid, target_dir) == point)
            finally:
                program.send_signal(signal.SIGKILL)
                program.wait(timeout=10)
            left = os.listdir(target_dir)
            assert left in ([], ["out%d" % n]), (point, left)
            if left:
                with open(out, "rb") as f:
                    assert f.read() == DATA, point
                os.unlink(out)
        assert len(srv.requests) == len(POINTS)


@pytest.mark.parametrize("ending", ["whole", "SIGTERM"])
def test_a_renamed_target_directory_takes_the_download_along(tmp_path, ending):
    go = []
    target, moved = tmp_path / "target", tmp_path / "moved"
    target.mkdir()
    with HoldingServer({"/d": Held(DATA, 1000, lambda: bool(go))}) as srv:
        program = start_download(srv.port, "/d", str(target / "out"))
        try:
            wait_for("the first bytes written",
                     lambda: bytes_written(program.pid, str(target)) == 1000)
            target.rename(moved)
            if ending == "whole":
                go.append(True)
            else:
                program.send_signal(signal.SIGTERM)
            code = program.wait(timeout=20)
        finally:
            program.kill()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["moved"]
    if ending == "whole":
        assert code == 0
        assert [p.name for p in moved.iterdir()] == ["out"]
        assert (moved / "out").read_bytes() == DATA
    else:
        assert code == -signal.SIGTERM
        assert list(moved.iterdir()) == []
