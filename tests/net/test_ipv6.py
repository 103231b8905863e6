# IPv6 as a user meets it: locators with a bracketed address (a zone in it
# included), a menu whose host field is a raw IPv6 address or one in
# brackets, a proxy on ::1 carrying an IPv6 target,
# and a name with several addresses of which the first refuses or hangs
# (the program gets an /etc/hosts of its own, where localhost is ::1 and
# 127.0.0.1).
import subprocess
import time

import pytest

from fixtures.batch import SAVED, run
from fixtures.gopher_server import GopherServer
from fixtures.addresses import on_both_families, private_hosts_command
from fixtures.loopback import free_port, wait_listening
from fixtures.screen import Program
from screen.browsing import press

DOC = b"reached over IPv6\r\n"


def test_batch_download_from_an_ipv6_literal(tmp_path):
    with GopherServer({"/doc": DOC}, host="::1") as srv:
        code, lines = run(["gopher://[::1]:%d/0/doc" % srv.port, "--saveto=out"], tmp_path)
    assert (code, lines) == (0, ["Connecting to ::1...", "Waiting for data from ::1...",
                                 'Downloading "/doc"...', SAVED])
    assert (tmp_path / "out").read_bytes() == DOC


@pytest.mark.parametrize("locator", ["gopher://[::1/0/x", "[]/0/x", "[::1]x/0/x", "::1/0/x"])
def test_broken_brackets_make_the_locator_invalid(tmp_path, locator):
    code, lines = run([locator, "--saveto=out"], tmp_path)
    assert (code, lines) == (1, ["The specified gopher URL is invalid."])


def test_a_menu_host_that_is_a_raw_ipv6_address_is_followed_in_brackets():
    dead = free_port("::1")
    with GopherServer({"/doc": DOC}, host="::1") as srv:
        srv.routes[""] = ("0Over six\t/doc\t::1\t%d\r\n0Nobody\t/x\t::1\t%d\r\n.\r\n"
                          % (srv.port, dead)).encode()
        menu = "[::1]:%d/1" % srv.port
        with Program(["gopher://" + menu]) as p:
            p.wait_until(lambda p: "URL: gopher://[::1]:%d/0/doc " % srv.port in p.row(25),
                         what="the link's locator on the status line")
            assert p.row(2)[3:].startswith("gopher://" + menu + ".")
            press(p, "enter")
            p.wait_for("reached over IPv6")
            assert p.row(2)[3:].startswith("gopher://[::1]:%d/0/doc." % srv.port)
            press(p, "backspace")
            p.wait_for("Nobody")
            press(p, "down")
            p.wait_until(lambda p: "URL: gopher://[::1]:%d/0/x " % dead in p.row(25),
                         what="the dead link selected")
            press(p, "enter")
            assert p.wait_exit(timeout=30) == 1
            out = p.output()
            assert b"Network error: Failed connection" in out
            assert ("Last visited gopher site: " + menu).encode() in out


def start_tinyproxy_on_ipv6(tmp_path, gopher_port):
    port = free_port("::1")
    conf = tmp_path / "tinyproxy.conf"
    conf.write_text("Port %d\nListen ::1\nAllow ::1\nConnectPort %d\nTimeout 20\n"
                    "MaxClients 4\nLogLevel Critical\n" % (port, gopher_port))
    proxy = subprocess.Popen(["tinyproxy", "-d", "-c", str(conf)],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_listening(port, host="::1")
    return proxy, port


@pytest.mark.parametrize("proxy_host", ["[::1]", "::1"])
def test_a_proxy_on_ipv6_carries_an_ipv6_target(tmp_path, proxy_host):
    with GopherServer({"/doc": DOC}, host="::1") as srv:
        proxy, port = start_tinyproxy_on_ipv6(tmp_path, srv.port)
        try:
            code, lines = run(["gopher://[::1]:%d/0/doc" % srv.port, "--proxy=" + proxy_host,
                               "--proxyport=%d" % port, "--saveto=out"], tmp_path)
        finally:
            proxy.terminate()
            proxy.wait(timeout=5)
    assert code == 0, lines
    assert lines[:2] == ["Connecting to ::1...", "Waiting for data from ::1..."]
    assert lines[-1] == SAVED
    assert (tmp_path / "out").read_bytes() == DOC


def private_hosts(tmp_path):
    prefix, why = private_hosts_command(tmp_path, "127.0.0.1 localhost\n::1 localhost\n")
    if prefix is None:
        pytest.skip("no private /etc/hosts here (unshare -m and a bind mount): " + why)
    return prefix


BOTH_TRIED = ["Connecting to ::1...", "Connecting to 127.0.0.1..."]


@pytest.mark.parametrize("ipv6,ipv4,lines", [
    ("hangs", "answers", BOTH_TRIED + ["Waiting for data from 127.0.0.1..."]),
    ("refuses", "answers", BOTH_TRIED + ["Waiting for data from 127.0.0.1..."]),
    ("answers", "hangs", ["Connecting to ::1...", "Waiting for data from ::1..."]),
    ("answers", "refuses", ["Connecting to ::1...", "Waiting for data from ::1..."]),
])
def test_every_address_of_a_name_is_tried_ipv6_first(tmp_path, ipv6, ipv4, lines):
    prefix = private_hosts(tmp_path)
    with on_both_families(ipv6, ipv4, {"/doc": DOC}) as port:
        start = time.monotonic()
        code, got = run(["gopher://localhost:%d/0/doc" % port, "--saveto=out"], tmp_path,
                        prefix=prefix)
        took = time.monotonic() - start
    print("::1 %s, 127.0.0.1 %s: the file in %.3f s" % (ipv6, ipv4, took))
    assert (code, got) == (0, ["Resolving..."] + lines + ['Downloading "/doc"...', SAVED])
    assert (tmp_path / "out").read_bytes() == DOC
    assert took < 10, "a hanging address held the connection up"  # the connect limit is 20 s


def test_a_name_whose_addresses_all_refuse_ends_with_the_connection_error(tmp_path):
    prefix = private_hosts(tmp_path)
    with on_both_families("refuses", "refuses", {}) as port:
        code, got = run(["gopher://localhost:%d/0/doc" % port, "--saveto=out"], tmp_path,
                        prefix=prefix)
    assert (code, got) == (1, ["Resolving..."] + BOTH_TRIED +
                           ["Network error: Failed connection"])
    assert not (tmp_path / "out").exists()


@pytest.mark.parametrize("zoned", ["::1%lo", "::1%1"])
def test_a_zone_in_an_ipv6_literal_reaches_the_address_unresolved(tmp_path, zoned):
    with GopherServer({"/doc": DOC}, host="::1") as srv:
        code, lines = run(["gopher://[%s]:%d/0/doc" % (zoned, srv.port), "--saveto=out"],
                          tmp_path)
    assert code == 0, lines
    assert lines[0] == "Connecting to %s..." % zoned
    assert lines[-1] == SAVED
    assert (tmp_path / "out").read_bytes() == DOC


def test_a_zone_that_names_no_interface_is_never_looked_up(tmp_path):
    code, lines = run(["[fe80::1%%no-such-interface]:%d/0/doc" % free_port("::1"),
                       "--saveto=out"], tmp_path)
    assert code == 1
    assert "Resolving..." not in lines and lines[-1].startswith("Network error: ")


def test_a_menu_host_field_in_brackets_is_one_pair_of_brackets():
    with GopherServer({"/doc": DOC}, host="::1") as srv:
        srv.routes[""] = ("0Bracketed\t/doc\t[::1]\t%d\r\n.\r\n" % srv.port).encode()
        with Program(["gopher://[::1]:%d/1" % srv.port]) as p:
            p.wait_until(lambda p: "URL: gopher://[::1]:%d/0/doc " % srv.port in p.row(25),
                         what="the link's locator on the status line")
            press(p, "enter")
            p.wait_for("reached over IPv6")
            assert p.row(2)[3:].startswith("gopher://[::1]:%d/0/doc." % srv.port)
