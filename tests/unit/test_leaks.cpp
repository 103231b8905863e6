// Many fetches in one run leave no descriptor open and no thread behind:
// direct and through a proxy, with answers that end normally, at once and
// with a reset connection.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "loopback_peer.h"
#include "net/fetch.h"
#include "screen_test.h"
#include "shell/report.h"
#include "shell/session.h"

namespace {

// As a proxy first when asked, then as the gopher server: a menu, nothing,
// or a reset, connection after connection.
void Serve(int fd, int n)
{
    std::string first = ReadUntil(fd, "\r\n");
    if (first.compare(0, 8, "CONNECT ") == 0) {
        ReadUntil(fd, "\r\n\r\n");
        SendAll(fd, "HTTP/1.0 200 OK\r\nVia: peer\r\n\r\n");
        ReadUntil(fd, "\r\n");
    }
    if (n % 3 == 0) SendAll(fd, "iA menu line\t\th\t70\r\n.\r\n");
    if (n % 3 == 2) {
        linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
}

TEST(ManyFetches, LeaveNoDescriptorAndNoThread)
{
    UseScreen(80, 25);
    Session session;
    WindowReport window;
    const int fetches = 200;
    {
        // A first fetch and peer, so that threads a runtime starts on first
        // use (a sanitizer's) are there before the count.
        LoopbackPeer peer([](int fd) { Serve(fd, 0); });
        FetchResource("127.0.0.1", peer.port, "/menu", "", {}, window, session.intoPage());
    }
    int descriptors = EntriesOf("/proc/self/fd"), threads = EntriesOf("/proc/self/task");
    {
        int served = 0;
        LoopbackPeer peer([&](int fd) { Serve(fd, served++); }, fetches);
        for (int n = 0; n < fetches; ++n) {
            ProxySettings proxy{n % 2 ? "127.0.0.1" : "", peer.port, ""};
            FetchResult fetched = FetchResource("127.0.0.1", peer.port, "/menu", "", proxy,
                                                window, session.intoPage());
            ASSERT_EQ(fetched.outcome, FetchOutcome::Done) << "fetch " << n;
        }
    }
    EXPECT_EQ(EntriesOf("/proc/self/fd"), descriptors);
    EXPECT_EQ(EntriesOf("/proc/self/task"), threads);
}

}  // namespace
