// chi::socket: the connection's two threads, its buffers and the reads the
// fetch and the proxy tunnel make on it.
#include "net/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

namespace chi {

namespace {

constexpr int InitialCapacity = 4096;
constexpr int ChunkBytes = 256 * 1024;  // most bytes moved per recv or send
// The receive thread waits while this much is unread, so a fast server
// cannot make the buffer hold a second copy of the resource.
constexpr int UnreadLimit = 1024 * 1024;
constexpr int ConnectLimitMs = 20000;
// A disconnect stops waiting for the queue once no byte has left for this long.
constexpr auto SendStallLimit = std::chrono::milliseconds(1000);

const char* const StatusTexts[] = {
    "No error",           "Failed initialization", "Failed to resolve host",
    "Failed connection",  "Failed to reuse socket", "Failed to bind socket",
    "Failed listening",
};

constexpr int GiveUpSliceMs = 100;

enum class Connected { yes, no, given_up };

// Connects a blocking socket, giving up after limit_ms or when give_up says
// so; the socket is left blocking again.
Connected ConnectWithin(int fd, const sockaddr_in& address, int limit_ms,
                        const give_up_check& give_up)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return Connected::no;
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (result != 0 && errno != EINPROGRESS) return Connected::no;
    if (result != 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
        pollfd watch{fd, POLLOUT, 0};
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            int ready = poll(&watch, 1, std::clamp<int>(left.count(), 0, GiveUpSliceMs));
            if (ready > 0) break;
            if (ready < 0 && errno != EINTR) return Connected::no;
            if (give_up && give_up()) return Connected::given_up;
            if (ready == 0 && left.count() <= 0) return Connected::no;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return Connected::no;
    }
    return fcntl(fd, F_SETFL, flags) == 0 ? Connected::yes : Connected::no;
}

// A lookup that its waiter may leave: the thread keeps the job alive.
struct Lookup {
    std::mutex lock;
    std::condition_variable done_signal;
    bool done = false;
    uint32_t address = INADDR_NONE;
};

std::string HostPart(std::string host)
{
    const std::string scheme = "http://";
    while (host.compare(0, scheme.size(), scheme) == 0) host.erase(0, scheme.size());
    return host.substr(0, host.find('/'));
}

// Where in arrived the first delimiter of text + arrived ends (npos: none),
// text holding none. Only its last delimiter length - 1 bytes can start one.
size_t DelimiterEnd(std::string_view text, std::string_view arrived, std::string_view delimiter)
{
    if (delimiter.empty()) return 0;
    size_t tail = std::min(text.size(), delimiter.size() - 1);
    std::string bridge(text.substr(text.size() - tail));
    bridge.append(arrived.substr(0, delimiter.size() - 1));
    size_t found = bridge.find(delimiter);
    if (found != std::string::npos) return found + delimiter.size() - tail;
    found = arrived.find(delimiter);
    return found == std::string_view::npos ? found : found + delimiter.size();
}

}  // namespace

std::string status_text(int code)
{
    if (code < 0 || code >= int(std::size(StatusTexts))) return "";
    return StatusTexts[code];
}

uint32_t resolve_ipv4(const std::string& host)
{
    in_addr_t dotted = inet_addr(host.c_str());
    if (dotted != INADDR_NONE) return dotted;
    // The reentrant lookup: an abandoned one may still run on its thread.
    hostent entry, *found = nullptr;
    std::vector<char> scratch(1024);
    int error = 0;
    while (gethostbyname_r(HostPart(host).c_str(), &entry, scratch.data(), scratch.size(), &found,
                           &error) == ERANGE)
        scratch.resize(2 * scratch.size());
    if (!found || found->h_addrtype != AF_INET || found->h_length != 4 || !found->h_addr_list[0])
        return INADDR_NONE;
    uint32_t address;
    std::memcpy(&address, found->h_addr_list[0], 4);
    return address;
}

bool resolve_ipv4_unless(const std::string& host, const give_up_check& give_up,
                         uint32_t& address)
{
    auto lookup = std::make_shared<Lookup>();
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    std::thread([lookup, host] {
        uint32_t found = resolve_ipv4(host);
        std::lock_guard<std::mutex> hold(lookup->lock);
        lookup->address = found;
        lookup->done = true;
        lookup->done_signal.notify_all();
    }).detach();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    std::unique_lock<std::mutex> hold(lookup->lock);
    while (!lookup->done_signal.wait_for(hold, std::chrono::milliseconds(GiveUpSliceMs),
                                         [&] { return lookup->done; })) {
        hold.unlock();
        bool leave = give_up && give_up();
        hold.lock();
        if (leave && !lookup->done) return false;
    }
    address = lookup->address;
    return true;
}

socket::socket() : send_queue(InitialCapacity), recv_buffer(InitialCapacity)
{
    // Signals are for the main thread: its handlers must not land here, and a
    // recv must not end early because of one.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    recv_thread = std::thread(&socket::receive_loop, this);
    send_thread = std::thread(&socket::send_loop, this);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

socket::~socket()
{
    disconnect();
    quit = -1;
    { std::lock_guard<std::mutex> lock(recv_lock); }
    recv_ready.notify_all();
    { std::lock_guard<std::mutex> lock(send_lock); }
    send_ready.notify_all();
    recv_thread.join();
    send_thread.join();
    if (owned_handle != -1) close(owned_handle);
}

int socket::connect_to(const std::string& host, int port, const give_up_check& give_up)
{
    uint32_t address = resolve_ipv4(host);
    if (address == INADDR_NONE) return 2;
    if (port < 1 || port > 65535) return 3;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 1;
    int one = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        close(fd);
        return 4;
    }
    peer_address = sockaddr_in{};
    peer_address.sin_family = AF_INET;
    peer_address.sin_port = htons(uint16_t(port));
    peer_address.sin_addr.s_addr = address;
    Connected connected = ConnectWithin(fd, peer_address, ConnectLimitMs, give_up);
    if (connected != Connected::yes) {
        close(fd);
        return connected == Connected::given_up ? gave_up : 3;
    }
    owned_handle = fd;
    {
        std::lock_guard<std::mutex> r(recv_lock);
        std::lock_guard<std::mutex> s(send_lock);
        handle = fd;
    }
    recv_ready.notify_all();
    send_ready.notify_all();
    return 0;
}

int socket::queue_bytes(const void* data, int count)
{
    if (count <= 0) return 0;
    {
        std::lock_guard<std::mutex> lock(send_lock);
        if (int(send_queue.size()) - send_end < count) send_queue.resize(send_end + count);
        std::memcpy(send_queue.data() + send_end, data, count);
        send_end += count;
    }
    send_ready.notify_all();
    return count;
}

bool socket::queue_line(const std::string& text)
{
    queue_bytes(text.data(), int(text.size()));
    queue_bytes("\r\n", 2);
    return true;
}

// Sends from a copy taken under the lock, so queue_bytes may grow the queue
// while a send is under way.
void socket::send_loop()
{
    std::vector<char> chunk(ChunkBytes);
    std::unique_lock<std::mutex> lock(send_lock);
    for (;;) {
        send_ready.wait(lock, [&] { return quit != 0 || (handle != -1 && send_end > send_start); });
        if (quit != 0) return;
        int fd = handle;
        int n = std::min(send_end - send_start, ChunkBytes);
        std::memcpy(chunk.data(), send_queue.data() + send_start, n);
        lock.unlock();
        ssize_t sent = ::send(fd, chunk.data(), n, MSG_NOSIGNAL);
        int error = errno;
        lock.lock();
        if (sent < 0 && (error == EINTR || error == EAGAIN)) continue;
        if (sent <= 0) {
            if (sent < 0) failed_with = error;
            send_start = send_end = 0;
            lock.unlock();
            disconnect();
            lock.lock();
            continue;
        }
        send_start += int(sent);
        if (send_start == send_end) send_start = send_end = 0;
        sent_total += sent;
        send_ready.notify_all();
    }
}

void socket::receive_loop()
{
    std::vector<char> chunk(ChunkBytes);
    for (;;) {
        int fd;
        {
            std::unique_lock<std::mutex> lock(recv_lock);
            recv_ready.wait(lock, [&] {
                return quit != 0 || (handle != -1 && recv_end - recv_start < UnreadLimit);
            });
            if (quit != 0) return;
            fd = handle;
        }
        ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            // A reset is no end of the resource: the reader must know.
            if (n < 0) failed_with = errno;
            disconnect();
            continue;
        }
        store_received(chunk.data(), int(n));
    }
}

// Compaction moves the unread bytes only when at least as many were taken
// since the last one, so its cost stays linear in the bytes received.
void socket::store_received(const char* bytes, int count)
{
    {
        std::lock_guard<std::mutex> lock(recv_lock);
        if (int(recv_buffer.size()) - recv_end < count) recv_buffer.resize(recv_end + count);
        std::memcpy(recv_buffer.data() + recv_end, bytes, count);
        recv_end += count;
        int unread = recv_end - recv_start;
        if (recv_end > int(recv_buffer.size()) / 2 && recv_start >= unread) {
            std::memmove(recv_buffer.data(), recv_buffer.data() + recv_start, unread);
            recv_start = 0;
            recv_end = unread;
        }
    }
    recv_ready.notify_all();
}

// Under recv_lock. Both positions go back to 0 once everything is taken.
void socket::take_received(int count)
{
    bool full = recv_end - recv_start >= UnreadLimit;
    recv_start += count;
    if (recv_start == recv_end) recv_start = recv_end = 0;
    if (full) recv_ready.notify_all();  // the receive thread may go on
}

int socket::get(void* destination, int& count, int timeout_ms, bool peek)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    char* copy_to = static_cast<char*>(destination);
    int wanted = std::max(count, 0);
    int asked = wanted;
    std::unique_lock<std::mutex> lock(recv_lock);
    while (wanted > 0) {
        int take = std::min(wanted, recv_end - recv_start);
        if (take > 0) {
            std::memcpy(copy_to, recv_buffer.data() + recv_start, take);
            if (!peek) take_received(take);
            copy_to += take;
            wanted -= take;
            if (wanted == 0) break;
        }
        if (timeout_ms < 0) break;
        if (timeout_ms > 0 && std::chrono::steady_clock::now() >= deadline) break;
        if (handle == -1 && recv_end == recv_start) break;
        int seen = recv_end - recv_start;
        auto arrived = [&] { return recv_end - recv_start > seen || handle == -1; };
        if (timeout_ms > 0)
            recv_ready.wait_until(lock, deadline, arrived);
        else
            recv_ready.wait(lock, arrived);
    }
    count = asked - wanted;
    return wanted == 0 && asked > 0 ? asked : 0;
}

int socket::pending() const
{
    std::lock_guard<std::mutex> lock(recv_lock);
    return recv_end - recv_start;
}

bool socket::closed() const
{
    return handle == -1;
}

int socket::failure() const
{
    return failed_with;
}

bool socket::consume(int count)
{
    std::lock_guard<std::mutex> lock(recv_lock);
    if (count < 0 || recv_end - recv_start < count) return false;
    take_received(count);
    return true;
}

// Takes bytes up to the first delimiter, or all of them; the text before
// them is searched no more, so a long reply costs time in proportion to it.
std::string socket::read_until(const std::string& delimiter)
{
    std::string text;
    std::unique_lock<std::mutex> lock(recv_lock);
    for (;;) {
        recv_ready.wait(lock, [&] { return recv_end > recv_start || handle == -1; });
        std::string_view arrived(recv_buffer.data() + recv_start, recv_end - recv_start);
        if (arrived.empty()) return text;
        size_t end = DelimiterEnd(text, arrived, delimiter);
        size_t taken = std::min(end, arrived.size());
        text.append(arrived.substr(0, taken));
        take_received(int(taken));
        if (end != std::string_view::npos) return text;
    }
}

std::string socket::read_line()
{
    std::string line = read_until("\r\n");
    return line.size() <= 2 ? std::string() : line.substr(0, line.size() - 2);
}

// Waits for the queue to drain, but only while the bytes can still leave:
// the connection is open and the send thread keeps sending.
void socket::wait_for_sends()
{
    std::unique_lock<std::mutex> lock(send_lock);
    while (send_end != 0 && handle != -1 && quit == 0) {
        int64_t sent_before = sent_total;
        bool moved = send_ready.wait_for(lock, SendStallLimit, [&] {
            return send_end == 0 || handle == -1 || quit != 0 || sent_total != sent_before;
        });
        if (!moved) return;
    }
}

int socket::disconnect()
{
    wait_for_sends();
    int result = 0;
    {
        std::lock_guard<std::mutex> r(recv_lock);
        std::lock_guard<std::mutex> s(send_lock);
        int fd = handle.exchange(-1);
        if (fd != -1) result = shutdown(fd, SHUT_RDWR);
    }
    recv_ready.notify_all();
    send_ready.notify_all();
    return result;
}

}  // namespace chi
