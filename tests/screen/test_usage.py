# The help switches: banner, usage text, exit code 0.
import os
import socket
import threading

import pytest

from fixtures.screen import BANNER, Program

# The usage text after its banner line, as the unit tests expect it too.
with open(os.path.join(os.path.dirname(__file__), "..", "fixtures", "usage.txt")) as usage:
    USAGE = [BANNER] + usage.read().splitlines()


@pytest.mark.parametrize("args", [["--help"], ["gopher://localhost/1", "/H"], ["-HELP"], ["/?"]])
def test_help_prints_banner_then_usage_on_screen(args):
    with Program(args=args, cols=100, rows=30) as p:
        assert p.wait_exit() == 0
        shown = [p.row(n).rstrip() for n in range(1, 2 + len(USAGE))]
        assert shown == [BANNER] + USAGE, p.dump()


def test_help_without_terminal_description_writes_plain_lines():
    with Program(args=["--Help"], term=None) as p:
        assert p.wait_exit() == 0
        text = p.output().decode().replace("\r\n", "\n")
        assert text == "\n".join([BANNER] + USAGE) + "\n"


def _refusing_proxy(requests):
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    server.settimeout(10)

    def serve():
        try:
            conn, _ = server.accept()
            conn.settimeout(10)
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                data += chunk
            requests.append(data)
            conn.sendall(b"HTTP/1.0 403 Forbidden\r\n\r\n")
            conn.close()
        finally:
            server.close()

    threading.Thread(target=serve, daemon=True).start()
    return server.getsockname()[1]


def test_dash_question_mark_is_a_locator():
    # Through a proxy the locator's host is never resolved here, only named
    # in the CONNECT line, which shows what the program took as locator.
    requests = []
    port = _refusing_proxy(requests)
    with Program(args=["-?", "--proxy=127.0.0.1", "--proxyport=%d" % port]) as p:
        assert p.wait_exit(timeout=10) == 1
        assert b"Usage:" not in p.output()
    assert requests and requests[0].split(b"\r\n")[0] == b"CONNECT -?:70 HTTP/1.0"
