// For the socket, race, fetch and proxy tests: a one-connection server on
// 127.0.0.1 that runs a script on the connection it accepts, ports that
// refuse or hang, the reads and writes such scripts make, and a keyboard
// that waits can sleep on. Everything gives up after a few seconds.
#pragma once
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Entries of a directory such as /proc/self/fd, to show that none leaked.
inline int EntriesOf(const char* directory)
{
    int count = 0;
    DIR* dir = opendir(directory);
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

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

// A socket bound to a loopback port on address ("127.0.0.1" or "::1"), at
// or, when at is 0, of the system's choice, listening unless backlog is
// negative; -1 when the port cannot be had.
inline int LoopbackListener(int backlog, int& port, const char* address = "127.0.0.1",
                            int at = 0)
{
    addrinfo hints{}, *found = nullptr;
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(address, std::to_string(at).c_str(), &hints, &found) != 0) return -1;
    int fd = ::socket(found->ai_family, SOCK_STREAM, 0);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    int taken = bind(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    if (taken != 0) {
        close(fd);
        return -1;
    }
    if (backlog >= 0) listen(fd, backlog);
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    port = ntohs(bound.ss_family == AF_INET6
                     ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return fd;
}

// A loopback port whose connects hang: its listener's queue is full and
// never accepted from, so new handshakes go unanswered. held() is false
// when the port asked for was taken.
class HangingPort {
public:
    explicit HangingPort(const char* address = "127.0.0.1", int at = 0)
    {
        listener = LoopbackListener(0, port, address, at);
        if (listener < 0) return;
        addrinfo hints{}, *found = nullptr;
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        hints.ai_socktype = SOCK_STREAM;
        getaddrinfo(address, std::to_string(port).c_str(), &hints, &found);
        for (bool answered = true; answered && fillers.size() < 8;) {
            int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, found->ai_addr, found->ai_addrlen);
            pollfd watch{fd, POLLOUT, 0};
            answered = poll(&watch, 1, 200) > 0;
            fillers.push_back(fd);
        }
        freeaddrinfo(found);
    }
    ~HangingPort()
    {
        for (int fd : fillers) close(fd);
        if (listener >= 0) close(listener);
    }
    HangingPort(const HangingPort&) = delete;
    HangingPort& operator=(const HangingPort&) = delete;

    bool held() const { return listener >= 0; }

    int port = 0;

private:
    int listener = -1;
    std::vector<int> fillers;
};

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

// Keys for a wait that sleeps on a descriptor: press writes them, now or
// from a thread after a while; escape() reads every key pressed so far, as
// a watch does, true when one of them was Escape.
class PipeKeyboard {
public:
    PipeKeyboard()
    {
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
    }
    ~PipeKeyboard()
    {
        if (presser.joinable()) presser.join();
        close(fds[0]);
        close(fds[1]);
    }
    PipeKeyboard(const PipeKeyboard&) = delete;
    PipeKeyboard& operator=(const PipeKeyboard&) = delete;

    int fd() const { return fds[0]; }
    void press(const std::string& keys, int after_ms = 0)
    {
        if (presser.joinable()) presser.join();
        presser = std::thread([this, keys, after_ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
            (void)!write(fds[1], keys.data(), keys.size());
        });
        if (after_ms == 0) presser.join();
    }
    bool escape()
    {
        bool found = false;
        char keys[64];
        for (ssize_t n; (n = read(fds[0], keys, sizeof keys)) > 0;)
            found = found || std::memchr(keys, 0x1b, size_t(n)) != nullptr;
        return found;
    }

private:
    int fds[2];
    std::thread presser;
};

// Runs body on a thread of its own and sends that thread SIGUSR1, whose
// handler does nothing and restarts no call, every 20 ms until it returns,
// as a resize or a continue after a stop would interrupt the program's
// waits. A body still running after 5 s ends the process, failing.
inline void UnderSignals(const std::function<void()>& body)
{
    struct sigaction quiet {}, before {};
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask);
    sigaction(SIGUSR1, &quiet, &before);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        body();
        done = true;
    });
    auto start = std::chrono::steady_clock::now();
    while (!done) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
            std::fprintf(stderr, "the body did not return within 5 s under signals\n");
            std::_Exit(1);
        }
        pthread_kill(worker.native_handle(), SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    worker.join();
    sigaction(SIGUSR1, &before, nullptr);
}
