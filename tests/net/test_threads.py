# A process limit that leaves no room for a thread: the lookup thread and the
# connection's receive and send threads cannot start. The program reports a
# failure (batch: exit 1) or a notice (window) and never aborts.
import os
import pwd
import resource
import shutil
import tempfile

import pytest

from fixtures.batch import FAILED, run_with_errors
from fixtures.gopher_server import GopherServer
from fixtures.screen import Program, binary
from screen.browsing import field_shows, wait_message

NO_THREAD = "ERROR: Failed to start a thread!"
# LeakSanitizer needs a thread of its own at the end, which the limit
# forbids: a sanitized build checks for leaks everywhere but here.
NO_LEAK_CHECK = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}


def no_more_processes():
    """For the child: a limit of one process for its user, so that no thread
    can start. The superuser is not held to the limit, so a child of the
    superuser becomes nobody."""
    resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))
    if os.getuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.setgroups([])
        os.setgid(nobody.pw_gid)
        os.setuid(nobody.pw_uid)


def reachable_by_others(path):
    """Whether a user other than the owner may run the program at path."""
    path = os.path.realpath(path)
    while path != "/":
        if not os.stat(path).st_mode & 0o001:
            return False
        path = os.path.dirname(path)
    return True


@pytest.fixture(autouse=True)
def binary_for_nobody(monkeypatch):
    """The superuser's child runs as nobody: where nobody cannot reach the
    program, a copy of it stands in a directory that anyone may enter."""
    if os.getuid() != 0 or reachable_by_others(binary()):
        yield
        return
    with tempfile.TemporaryDirectory() as place:
        os.chmod(place, 0o755)
        copy = shutil.copy(binary(), place)
        monkeypatch.setenv("TMARTEN", copy)
        yield


@pytest.fixture
def server():
    with GopherServer({"/doc": b"never sent\r\n", "": b"iA menu\t\th\t1\r\n.\r\n"}) as srv:
        yield srv


@pytest.fixture
def writable(tmp_path):
    tmp_path.chmod(0o777)  # nobody creates the target file here
    return tmp_path


@pytest.mark.parametrize("host,lines", [
    ("127.0.0.1", [NO_THREAD, FAILED]),                    # the connection's threads
    ("localhost", ["Resolving...", NO_THREAD, FAILED]),    # the lookup thread
])
def test_batch_reports_a_thread_that_cannot_start(server, writable, host, lines):
    code, got, errors = run_with_errors(["gopher://%s:%d/0/doc" % (host, server.port),
                                         "--saveto=out"], writable,
                                        preexec_fn=no_more_processes, env=NO_LEAK_CHECK)
    assert (code, got) == (1, lines), errors
    assert not any("terminate" in line for line in errors)
    assert os.listdir(writable) == []
    assert server.requests == []


def test_window_shows_a_notice_and_goes_on(server, writable):
    with Program(["gopher://127.0.0.1:%d/1" % server.port], cwd=writable, env=NO_LEAK_CHECK,
                 preexec_fn=no_more_processes) as p:
        wait_message(p, NO_THREAD)
        # Nothing to go back to: the address prompt asks again.
        locator = "127.0.0.1:%d/1" % server.port
        p.wait_until(lambda p: field_shows(p, 2, 13, p.cols - 15, locator),
                     what="the address prompt")
        assert p.child.isalive()
    assert server.requests == []
