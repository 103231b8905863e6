// chi::socket: the connection's two threads, its blocks of received bytes
// and the reads the fetch and the proxy tunnel make on it.
#include "net/socket.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

#include "common/thread.h"
#include "net/race.h"

namespace chi {

namespace {

// The most bytes one recv moves: large, so that a fast peer costs few
// calls, here and in the sink the blocks go to.
constexpr int BlockBytes = 1024 * 1024;
// The most bytes one send moves, and the queue's first size.
constexpr int SendBytes = 64 * 1024, FirstQueueBytes = 4096;
// The receive thread waits while this many blocks are untaken, so a fast
// server cannot make the connection hold a second copy of the resource,
// and goes on once half of them were taken, not at each one.
constexpr size_t MaxArrived = 2, ResumeAt = MaxArrived / 2;
// Every block there can be (those untaken, the one being filled, the one
// the reader holds) is kept for the next bytes, never freed and allocated
// again.
constexpr size_t MaxSpare = MaxArrived + 2;
// An arrival this small joins the last untaken block when it fits there, so
// a trickle of bytes does not take a block for each.
constexpr int MergeBytes = 16 * 1024;
// How fill leaves a connection that neither ended nor failed.
constexpr int StillOpen = -1;
// A disconnect stops waiting for the queue once no byte has left for this long.
constexpr double SendStallSeconds = 1;

const char* const StatusTexts[] = {
    "No error",          "Failed initialization", "Failed to resolve host",
    "Failed connection", "Failed to reuse socket",
};

}  // namespace

std::string status_text(int code)
{
    if (code < 0 || code >= int(std::size(StatusTexts))) return "";
    return StatusTexts[code];
}

socket::socket() : send_queue(FirstQueueBytes)
{
    // Left unconnected when either is missing: connect_to says no_thread.
    if (StartThread(recv_thread, [this] { receive_loop(); }))
        StartThread(send_thread, [this] { send_loop(); });
}

socket::~socket()
{
    disconnect();
    quit = -1;
    { std::lock_guard<std::mutex> lock(recv_lock); }
    room_ready.notify_all();
    { std::lock_guard<std::mutex> lock(send_lock); }
    send_ready.notify_all();
    if (recv_thread.joinable()) recv_thread.join();
    if (send_thread.joinable()) send_thread.join();
    if (owned_handle != -1) close(owned_handle);
    if (arrival_fd >= 0) close(arrival_fd);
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
    // Made only now, so a connect that fails leaves no descriptor behind.
    arrival_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (arrival_fd < 0) {
        close(race.fd);
        return 1;
    }
    peer_address = endpoints[race.winner].address;
    owned_handle = race.fd;
    {
        std::lock_guard<std::mutex> r(recv_lock);
        std::lock_guard<std::mutex> s(send_lock);
        handle = race.fd;
    }
    room_ready.notify_all();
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
    std::vector<char> chunk(SendBytes);
    std::unique_lock<std::mutex> lock(send_lock);
    for (;;) {
        send_ready.wait(lock, [&] { return quit != 0 || (handle != -1 && send_end > send_start); });
        if (quit != 0) return;
        int fd = handle;
        int n = std::min(send_end - send_start, SendBytes);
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

// recv writes straight into a block that the reader takes as it is.
void socket::receive_loop()
{
    for (int fd; (fd = wait_for_room()) != -1;) {
        int got = 0;
        int ended = fill(fd, got);
        if (got > 0) store_received(got);
        if (ended == StillOpen) continue;
        // A reset is no end of the resource: the reader must know.
        if (ended != 0) failed_with = ended;
        disconnect();
    }
}

// The handle to receive from once there is room for another block, with a
// spare block to fill if there is one; -1 when the thread is to end.
int socket::wait_for_room()
{
    std::unique_lock<std::mutex> lock(recv_lock);
    room_ready.wait(lock, [&] {
        return quit != 0 || (handle != -1 && arrived.size() < MaxArrived);
    });
    if (quit != 0) return -1;
    if (!filling && !spare.empty()) {
        filling = std::move(spare.back());
        spare.pop_back();
    }
    return handle;
}

// Waits for bytes, then takes what else has arrived up to a full block
// without waiting, so a fast peer costs the reader few blocks and the sink
// few writes. got is the bytes received; the result says how the
// connection stands: StillOpen, 0 when the peer ended its stream, or the
// errno of a receive that failed.
int socket::fill(int fd, int& got)
{
    if (!filling) filling.reset(new (std::nothrow) received(BlockBytes));
    if (!filling || !filling->bytes) return ENOMEM;
    for (int flags = 0; got < BlockBytes; flags = MSG_DONTWAIT) {
        ssize_t n = ::recv(fd, filling->bytes.get() + got, size_t(BlockBytes - got), flags);
        if (n == 0) return 0;
        if (n > 0) got += int(n);
        else if (errno == EAGAIN || errno == EINTR) break;
        else return errno;
    }
    return StillOpen;
}

// A large arrival is taken in the block it came in; a small one joins the
// last block when there is room, which copies only few bytes.
void socket::store_received(int count)
{
    bool wake;
    {
        std::lock_guard<std::mutex> lock(recv_lock);
        received* last = arrived.empty() ? nullptr : arrived.back().get();
        if (last && count <= MergeBytes && last->capacity - last->end >= size_t(count)) {
            std::memcpy(last->bytes.get() + last->end, filling->bytes.get(), count);
            last->end += count;
        } else {
            filling->start = 0;
            filling->end = count;
            arrived.push_back(std::move(filling));
        }
        unread += count;
        wake = reader_asleep;
    }
    if (wake) wake_reader();
}

void socket::wake_reader()
{
    uint64_t one = 1;
    (void)!::write(arrival_fd, &one, sizeof one);
}

// Under recv_lock: the oldest block, with the receive thread told of the
// room it leaves.
received_ptr socket::pop_arrived()
{
    received_ptr piece = std::move(arrived.front());
    arrived.pop_front();
    unread -= int(piece->size());
    if (arrived.size() == ResumeAt) room_ready.notify_all();
    return piece;
}

// Under recv_lock: kept for the next bytes while there are few spares.
void socket::recycle(received_ptr piece)
{
    piece->start = piece->end = 0;
    if (spare.size() < MaxSpare) spare.push_back(std::move(piece));
}

int socket::get(void* destination, int& count, int timeout_ms)
{
    Deadline until(timeout_ms > 0 ? timeout_ms / 1000.0 : HUGE_VAL);
    char* copy_to = static_cast<char*>(destination);
    int wanted = std::max(count, 0);
    int asked = wanted;
    while (wanted > 0) {
        {
            std::lock_guard<std::mutex> lock(recv_lock);
            while (wanted > 0 && !arrived.empty()) {
                received& first = *arrived.front();
                int n = int(std::min(first.size(), size_t(wanted)));
                std::memcpy(copy_to, first.data(), n);
                first.start += n;
                unread -= n;
                copy_to += n;
                wanted -= n;
                if (first.size() == 0) recycle(pop_arrived());
            }
        }
        if (wanted == 0 || timeout_ms < 0 || until.passed()) break;
        if (!wait({}, until) && until.passed()) break;
        if (closed() && pending() == 0) break;
    }
    count = asked - wanted;
    return wanted == 0 && asked > 0 ? asked : 0;
}

// The reader tells the receive thread that it sleeps; bytes stored or the
// close after that wake it through arrival_fd.
bool socket::wait(const std::vector<int>& also, const Deadline& until)
{
    {
        std::lock_guard<std::mutex> lock(recv_lock);
        if (unread > 0 || handle == -1) return true;
        reader_asleep = true;
    }
    std::vector<pollfd> watch{{arrival_fd, POLLIN, 0}};
    sleep_on(watch, also, until.waitMs(INT_MAX));
    uint64_t wakes;
    if (watch[0].revents != 0) (void)!::read(arrival_fd, &wakes, sizeof wakes);
    std::lock_guard<std::mutex> lock(recv_lock);
    reader_asleep = false;
    return unread > 0 || handle == -1;
}

received_ptr socket::take()
{
    std::lock_guard<std::mutex> lock(recv_lock);
    return arrived.empty() ? nullptr : pop_arrived();
}

void socket::give_back(received_ptr piece)
{
    if (!piece) return;
    std::lock_guard<std::mutex> lock(recv_lock);
    recycle(std::move(piece));
}

int socket::pending() const
{
    return unread;
}

bool socket::closed() const
{
    return handle == -1;
}

int socket::failure() const
{
    return failed_with;
}

// Waits for the queue to drain, but only while the bytes can still leave:
// the connection is open and the send thread keeps sending.
void socket::wait_for_sends()
{
    std::unique_lock<std::mutex> lock(send_lock);
    Deadline stall(SendStallSeconds);
    for (int64_t sent_before = sent_total; send_end != 0 && handle != -1 && quit == 0;) {
        if (sent_total != sent_before) {
            sent_before = sent_total;
            stall = Deadline(SendStallSeconds);
        }
        if (stall.passed()) return;
        send_ready.wait_for(lock, std::chrono::milliseconds(stall.waitMs(INT_MAX)));
    }
}

int socket::disconnect()
{
    wait_for_sends();
    int result = 0;
    bool wake;
    {
        std::lock_guard<std::mutex> r(recv_lock);
        std::lock_guard<std::mutex> s(send_lock);
        int fd = handle.exchange(-1);
        if (fd != -1) result = shutdown(fd, SHUT_RDWR);
        wake = reader_asleep;
    }
    if (wake) wake_reader();
    send_ready.notify_all();
    return result;
}

}  // namespace chi
