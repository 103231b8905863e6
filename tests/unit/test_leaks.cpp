// Many fetches in one run leave no descriptor open and no thread behind:
// direct and through a proxy, with answers that end normally, at once and
// with a reset connection.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "loopback_peer.h"
#include "net/fetch.h"
#include "screen_test.h"
#include "shell/state.h"

namespace {

int EntriesOf(const char* directory)
{
    int count = 0;
    DIR* dir = opendir(directory);
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

// Serves connections one after the other until it has served count of them:
// as a proxy first when asked, then as the gopher server.
class ServingPeer {
public:
    explicit ServingPeer(int count)
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listener, reinterpret_cast<sockaddr*>(&address), length);
        listen(listener, 8);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        thread = std::thread([this, count] {
            for (int n = 0; n < count; ++n) serve(n);
        });
    }
    ~ServingPeer()
    {
        thread.join();
        close(listener);
    }

    int port = 0;

private:
    void serve(int n)
    {
        pollfd watch{listener, POLLIN, 0};
        if (poll(&watch, 1, 5000) <= 0) return;
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) return;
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
        close(fd);
    }

    int listener = -1;
    std::thread thread;
};

TEST(ManyFetches, LeaveNoDescriptorAndNoThread)
{
    UseScreen(80, 25);
    const int fetches = 200;
    {
        // A first fetch and peer, so that threads a runtime starts on first
        // use (a sanitizer's) are there before the count.
        ServingPeer peer(1);
        FetchResource("127.0.0.1", peer.port, "/menu", "");
    }
    int descriptors = EntriesOf("/proc/self/fd"), threads = EntriesOf("/proc/self/task");
    {
        ServingPeer peer(fetches);
        for (int n = 0; n < fetches; ++n) {
            ProxyHost = n % 2 ? "127.0.0.1" : "";
            ProxyPort = peer.port;
            FetchResource("127.0.0.1", peer.port, "/menu", "");
            ASSERT_FALSE(FetchInterrupted) << "fetch " << n;
        }
    }
    ProxyHost.clear();
    ProxyPort = 0;
    EXPECT_EQ(EntriesOf("/proc/self/fd"), descriptors);
    EXPECT_EQ(EntriesOf("/proc/self/task"), threads);
}

}  // namespace
