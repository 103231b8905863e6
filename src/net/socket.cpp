// chi::socket: the connection's two threads, its buffers and the reads the
// fetch and the proxy tunnel make on it.
#include "net/socket.h"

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
#include <system_error>

#include "net/race.h"

namespace chi {

namespace {

constexpr int InitialCapacity = 4096;
constexpr int ChunkBytes = 256 * 1024;  // most bytes moved per recv or send
// The receive thread waits while this much is unread, so a fast server
// cannot make the buffer hold a second copy of the resource.
constexpr int UnreadLimit = 1024 * 1024;
// A disconnect stops waiting for the queue once no byte has left for this long.
constexpr auto SendStallLimit = std::chrono::milliseconds(1000);

const char* const StatusTexts[] = {
    "No error",           "Failed initialization", "Failed to resolve host",
    "Failed connection",  "Failed to reuse socket", "Failed to bind socket",
    "Failed listening",
};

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

socket::socket() : send_queue(InitialCapacity), recv_buffer(InitialCapacity)
{
    // Signals are for the main thread: its handlers must not land here, and a
    // recv must not end early because of one.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        recv_thread = std::thread(&socket::receive_loop, this);
        send_thread = std::thread(&socket::send_loop, this);
    } catch (const std::system_error&) {
        // Left unconnected: connect_to says no_thread.
    }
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
    if (recv_thread.joinable()) recv_thread.join();
    if (send_thread.joinable()) send_thread.join();
    if (owned_handle != -1) close(owned_handle);
}

int socket::connect_to(const std::string& host, int port, const give_up_check& give_up)
{
    return connect_to(address_list{host}, port, give_up);
}

int socket::connect_to(const address_list& hosts, int port, const give_up_check& give_up,
                       const attempt_notice& attempting)
{
    if (!running()) return no_thread;
    std::vector<endpoint> endpoints;
    for (const std::string& host : hosts)
        for (const std::string& address : resolve(host)) endpoints.push_back({address, port});
    if (endpoints.empty()) return 2;
    race_rules rules;
    rules.give_up = give_up;
    if (attempting) rules.attempting = [&](const endpoint& e) { attempting(e.address); };
    race_result race = race_connections(endpoints, rules);
    if (race.status != 0) return race.status;
    peer_address = endpoints[race.winner].address;
    owned_handle = race.fd;
    {
        std::lock_guard<std::mutex> r(recv_lock);
        std::lock_guard<std::mutex> s(send_lock);
        handle = race.fd;
    }
    recv_ready.notify_all();
    send_ready.notify_all();
    return 0;
}

bool socket::running() const
{
    return recv_thread.joinable() && send_thread.joinable();
}

const std::string& socket::peer() const
{
    return peer_address;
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
            // The receive's failure says why better: after a reset a send
            // may fail with EPIPE only.
            int none = 0;
            if (sent < 0) failed_with.compare_exchange_strong(none, error);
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
