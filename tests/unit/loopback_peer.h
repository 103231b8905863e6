// For the socket, fetch and proxy tests: a one-connection server on 127.0.0.1 that
// runs a script on the connection it accepts, and the reads and writes such
// scripts make. Everything gives up after a few seconds.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

// Bytes until text ends with delimiter, the client ends its stream, or 5 s
// pass without a byte.
inline std::string ReadUntil(int fd, const std::string& delimiter)
{
    std::string got;
    pollfd watch{fd, POLLIN, 0};
    char c;
    while (!(got.size() >= delimiter.size() &&
             got.compare(got.size() - delimiter.size(), delimiter.size(), delimiter) == 0) &&
           poll(&watch, 1, 5000) > 0 && ::recv(fd, &c, 1, 0) == 1)
        got += c;
    return got;
}

// Resets the connection at once (RST, not the peer's orderly end); fd stays
// a valid descriptor, on /dev/null, for the peer to close.
inline void ResetConnection(int fd)
{
    linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, fd);
    close(null);
}

inline void SendAll(int fd, const std::string& bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += size_t(n);
    }
}

// A socket listening on a loopback port of the system's choice.
inline int LoopbackListener(int backlog, int& port)
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), length);
    listen(listener, backlog);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

// Serves connections one after the other, running script on each; every
// connection is closed after its script.
class LoopbackPeer {
public:
    explicit LoopbackPeer(std::function<void(int)> script, int connections = 1)
    {
        listener = LoopbackListener(8, port);
        thread = std::thread([this, script, connections] {
            for (int n = 0; n < connections; ++n) {
                pollfd watch{listener, POLLIN, 0};
                if (poll(&watch, 1, 5000) <= 0) return;
                int fd = accept(listener, nullptr, nullptr);
                if (fd < 0) return;
                int one = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                script(fd);
                shutdown(fd, SHUT_RDWR);
                close(fd);
            }
        });
    }
    ~LoopbackPeer()
    {
        if (thread.joinable()) thread.join();
        close(listener);
    }
    // For a test that ends the program: the peer is never joined then.
    void detach() { thread.detach(); }

    int port = 0;

private:
    int listener = -1;
    std::thread thread;
};
