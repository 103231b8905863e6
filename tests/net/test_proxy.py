# Downloads through a CONNECT proxy: Debian's tinyproxy as the real one,
# with and without Basic credentials, a fixture proxy for the answers
# tinyproxy does not give and for the forms of the proxy's address, and the
# password kept out of the argument list.
import os
import shutil
import socket
import subprocess
import time

import pytest

from fixtures.gopher_server import GopherServer
from fixtures.proxy import ConnectProxy
from fixtures.batch import SAVED, run
from fixtures.loopback import Blackhole, free_port, wait_listening
from fixtures.screen import Program, binary

REQUEST = b"CONNECT %s HTTP/1.0\r\nUser-agent: Tallowmarten v0.83\r\n"
WAITING = ["Connecting to 127.0.0.1...", "Waiting for data from 127.0.0.1..."]


@pytest.fixture
def gopher():
    with GopherServer({"/doc": b"through the tunnel\r\n"}) as srv:
        yield srv


def start_tinyproxy(tmp_path, gopher_port, auth):
    port = free_port()
    conf = tmp_path / "tinyproxy.conf"
    conf.write_text("Port %d\nListen 127.0.0.1\nAllow 127.0.0.1\nConnectPort %d\n"
                    "Timeout 20\nMaxClients 4\nLogLevel Critical\n%s"
                    % (port, gopher_port, "BasicAuth user pass\n" if auth else ""))
    proxy = subprocess.Popen(["tinyproxy", "-d", "-c", str(conf)],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_listening(port)
    return proxy, port


@pytest.fixture
def tinyproxy(tmp_path, gopher, request):
    proxy, port = start_tinyproxy(tmp_path, gopher.port, request.param)
    yield port
    proxy.terminate()
    proxy.wait(timeout=5)


def through_proxy(port, gopher_port, tmp_path, *extra):
    args = ["gopher://127.0.0.1:%d/0/doc" % gopher_port, "--proxy=127.0.0.1",
            "--proxyport=%d" % port] + list(extra) + ["--saveto=out"]
    return run(args, tmp_path)


needs_tinyproxy = pytest.mark.skipif(not shutil.which("tinyproxy"), reason="needs tinyproxy")


@needs_tinyproxy
@pytest.mark.parametrize("tinyproxy, credentials", [(False, []), (True, ["--proxyauth=user:pass"])],
                         indirect=["tinyproxy"])
def test_tinyproxy_tunnel_carries_the_request(tinyproxy, gopher, tmp_path, credentials):
    code, lines = through_proxy(tinyproxy, gopher.port, tmp_path, *credentials)
    assert code == 0
    assert lines == WAITING + ["& Proxy-agent: tinyproxy/1.11.1", "& ",
                               'Downloading "/doc"...', SAVED]
    assert (tmp_path / "out").read_bytes() == b"through the tunnel\r\n"
    assert gopher.requests == [b"/doc\r\n"]


# The usage line puts the proxy options after --saveto=: they are taken
# too, while a help switch or a second locator there stays ignored.
@needs_tinyproxy
@pytest.mark.parametrize("tinyproxy", [True], indirect=True)
def test_proxy_options_after_saveto_are_applied(tinyproxy, gopher, tmp_path):
    args = ["gopher://127.0.0.1:%d/0/doc" % gopher.port, "--saveto=out", "--proxy=127.0.0.1",
            "--help", "--proxyport=%d" % tinyproxy, "127.0.0.1:1/0/other", "--proxyauth=user:pass"]
    code, lines = run(args, tmp_path)
    assert code == 0
    assert lines == WAITING + ["& Proxy-agent: tinyproxy/1.11.1", "& ",
                               'Downloading "/doc"...', SAVED]
    assert gopher.requests == [b"/doc\r\n"]


def test_a_refused_proxy_after_saveto_fails_without_going_around_it(gopher, tmp_path):
    args = ["gopher://127.0.0.1:%d/0/doc" % gopher.port, "--saveto=out", "--proxy=127.0.0.1",
            "--proxyport=%d" % free_port()]
    code, lines = run(args, tmp_path)
    assert code == 1
    assert SAVED not in lines
    assert gopher.requests == []
    assert os.listdir(tmp_path) == []


@needs_tinyproxy
@pytest.mark.parametrize("tinyproxy, credentials, line", [
    (True, [], "Network error: proxy requires authentication -> "
               "HTTP/1.0 407 Proxy Authentication Required"),
    (True, ["--proxyauth=user:wrong"], "Network error: proxy rejected request -> "
                                       "HTTP/1.0 401 Unauthorized"),
], indirect=["tinyproxy"])
def test_tinyproxy_credentials_refused(tinyproxy, gopher, tmp_path, credentials, line):
    code, lines = through_proxy(tinyproxy, gopher.port, tmp_path, *credentials)
    assert (code, lines) == (1, WAITING + [line])
    assert gopher.requests == []
    assert os.listdir(tmp_path) == ["tinyproxy.conf"]


@pytest.mark.parametrize("reply, line", [
    (b"HTTP/1.0 405 Method Not Allowed\r\n\r\n",
     "Network error: it seems that the proxy doesn't support the CONNECT method -> "
     "HTTP/1.0 405 Method Not Allowed"),
    (b"HTTP/1.1 504 Gateway Timeout\r\nX: y\r\n\r\n",
     "Network error: proxy could not contact remote server -> HTTP/1.1 504 Gateway Timeout"),
    (b"HTTP/1.0 502 Bad Gateway\r\n\r\n",
     "Network error: proxy rejected request -> HTTP/1.0 502 Bad Gateway"),
    (b"HTTP/1.0  200 OK\r\n\r\n", "Network error: proxy rejected request -> HTTP/1.0  200 OK"),
    (b"", "Network error: proxy rejected request -> "),
])
def test_proxy_refusals_end_with_the_status_line(tmp_path, reply, line):
    with ConnectProxy(reply) as proxy:
        code, lines = through_proxy(proxy.port, 70, tmp_path)
    assert (code, lines) == (1, WAITING + [line])
    assert os.listdir(tmp_path) == []


# A close, a header past 64 KiB or a status line of another shape: no
# tunnel, and no gopher request sent through it.
@pytest.mark.parametrize("reply, flood, status", [
    (b"HTTP/1.1 200 OK", 0, "HTTP/1.1 200 OK"),
    (b"HTTP/1.1 200 OK\r\nProxy-agent: fixture\r\n", 0, "HTTP/1.1 200 OK"),
    (b"HTTP/1.0 200 OK\r\nX-Cut: abcd", 0, "HTTP/1.0 200 OK"),
    (b"HTTP/1.1 200 OK\r\n", 10 << 20, "HTTP/1.1 200 OK"),
    (b"HTTP/1.1 200 OK\r\nX-Endless: ", 100 << 20, "HTTP/1.1 200 OK"),
    (b"HTTP/1.1 200 OK ", 100 << 20, "HTTP/1.1 200 OK " + "y" * 184 + "..."),
    (b"HTTP/1.1 2000 nonsense\r\n\r\n", 0, "HTTP/1.1 2000 nonsense"),
])
def test_a_reply_that_is_no_whole_acceptance_is_refused(tmp_path, reply, flood, status):
    with ConnectProxy(reply, body=b"body", flood=flood) as proxy:
        code, lines = through_proxy(proxy.port, 70, tmp_path)
    assert (code, lines) == (1, WAITING + ["Network error: proxy rejected request -> " + status])
    assert proxy.tunnelled == []
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("reply, echoed", [
    (b"HTTP/1.1 200 OK\r\nProxy-agent: fixture\r\nVia: 1.0 here\r\n\r\n",
     ["& Proxy-agent: fixture", "& Via: 1.0 here", "& "]),
    (b"HTTP/1.0 200 OK\r\n\r\n", ["& "]),
    (b"HTTP/1.0 200 OK\nVia: bare line feeds\n\n", ["& Via: bare line feeds", "& "]),
    # Within 64 KiB, and echoed to its first 200 bytes.
    (b"HTTP/1.0 200 OK\r\nX-Long: " + b"y" * 60000 + b"\r\n\r\n",
     ["& X-Long: " + "y" * 192 + "...", "& "]),
])
def test_accepted_tunnel_echoes_the_header(tmp_path, reply, echoed):
    with ConnectProxy(reply, body=b"body") as proxy:
        code, lines = through_proxy(proxy.port, 70, tmp_path)
    assert (code, lines) == (0, WAITING + echoed + ['Downloading "/doc"...', SAVED])
    assert (tmp_path / "out").read_bytes() == b"body"


def test_connect_request_lines(tmp_path):
    with ConnectProxy(body=b"x") as proxy:
        for auth, extra in [([], b""), (["--proxyauth=login:password"],
                                        b"Proxy-authorization: Basic bG9naW46cGFzc3dvcmQ=\r\n")]:
            args = ["gopher.example/9/sel", "--proxy=http://127.0.0.1/",
                    "--proxyport=%d" % proxy.port] + auth + ["--saveto=out"]
            assert run(args, tmp_path)[0] == 0
            os.unlink(tmp_path / "out")
        assert proxy.requests == [REQUEST % b"gopher.example:70" + b"\r\n",
                                  REQUEST % b"gopher.example:70" + extra + b"\r\n"]
        assert proxy.tunnelled == [b"/sel\r\n", b"/sel\r\n"]


def test_proxy_without_a_port_is_asked_at_8080(tmp_path):
    try:
        proxy = ConnectProxy(body=b"x", port=8080)
    except OSError:
        pytest.skip("port 8080 is taken")
    with proxy:
        args = ["gopher.example:7070/0/", "--proxy=127.0.0.1", "--saveto=out"]
        assert run(args, tmp_path) == (0, WAITING + ["& ", 'Downloading "/"...', SAVED])
        assert proxy.requests == [REQUEST % b"gopher.example:7070" + b"\r\n"]


@pytest.mark.parametrize("host, address", [
    ("127.0.0.1", "127.0.0.1:{port}"),
    ("127.0.0.1", "HTTP://127.0.0.1:{port}/"),
    ("::1", "[::1]:{port}"),
    ("::1", "http://[::1]:{port}/"),
])
def test_the_port_in_the_proxy_address_is_the_proxy_port(tmp_path, host, address):
    with ConnectProxy(body=b"x", host=host) as proxy:
        args = ["gopher.example/9/sel", "--proxy=" + address.format(port=proxy.port),
                "--saveto=out"]
        code, lines = run(args, tmp_path)
    assert (code, lines[-1]) == (0, SAVED)
    assert proxy.requests == [REQUEST % b"gopher.example:70" + b"\r\n"]
    assert (tmp_path / "out").read_bytes() == b"x"


def test_an_explicit_proxy_port_wins_over_the_one_in_the_address(tmp_path):
    with ConnectProxy(body=b"x") as proxy:
        elsewhere = "--proxy=127.0.0.1:%d" % free_port()
        given = "--proxyport=%d" % proxy.port
        for options in [[elsewhere, given], [given, elsewhere]]:
            args = ["gopher.example/9/sel"] + options + ["--saveto=out"]
            assert run(args, tmp_path) == (0, WAITING + ["& ", 'Downloading "/sel"...', SAVED])
            os.unlink(tmp_path / "out")
        assert len(proxy.requests) == 2


def arguments_of(pid):
    with open("/proc/%d/cmdline" % pid, "rb") as f:
        return f.read().split(b"\0")


def wait_wiped(pid):
    """The program's argument list once the password has left it. Until the
    child has started the program, the list is still the test's own."""
    deadline = time.monotonic() + 5
    while True:
        arguments = arguments_of(pid)
        if arguments[0] == binary().encode() and b"secret" not in b"".join(arguments):
            return arguments
        assert time.monotonic() < deadline, "the password stays in the argument list"
        time.sleep(0.02)


# Both modes, while the program connects to a proxy that never answers.
@pytest.mark.parametrize("mode", ["window", "file", "output"])
def test_the_proxy_password_leaves_the_argument_list(tmp_path, mode):
    with Blackhole() as hole:
        args = ["gopher.example/1", "--proxy=127.0.0.1", "--proxyport=%d" % hole.port,
                "--proxyauth=me:secret"] + (["--saveto=out"] if mode == "file" else [])
        if mode == "window":
            with Program(args) as p:
                p.wait_for("Connecting to 127.0.0.1...")
                assert "--proxyauth=me:******".encode() in wait_wiped(p.child.pid)
            return
        child = subprocess.Popen([binary()] + args, cwd=tmp_path, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            assert b"--proxyauth=me:******" in wait_wiped(child.pid)
            assert child.poll() is None, "the program was to be connecting still"
        finally:
            child.kill()
            child.wait(timeout=5)
