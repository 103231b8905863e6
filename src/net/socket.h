// A TCP client connection served by two background threads: one receives
// into blocks that the reader takes as they are, one drains a growable send
// queue. Both sleep until there is work; so does a reader waiting for bytes.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "net/resolve.h"

namespace chi {

// Told of each address as the connect starts trying it.
using attempt_notice = std::function<void(const std::string& address)>;

// Bytes as the receive thread put them, handed to the reader whole; given
// back, the memory takes the next bytes.
struct received {
    // bytes is null when the memory is not available.
    explicit received(size_t size) : bytes(new (std::nothrow) char[size]), capacity(size) {}
    const char* data() const { return bytes.get() + start; }
    size_t size() const { return end - start; }

    std::unique_ptr<char[]> bytes;
    size_t capacity, start = 0, end = 0;
};
using received_ptr = std::unique_ptr<received>;

class socket {
public:
    socket();
    ~socket();
    socket(const socket&) = delete;
    socket& operator=(const socket&) = delete;

    // Every address of every host in the list, raced (race_connections):
    // 0 connected; 1 no socket; 2 host not found; 3 connect failed, timed
    // out or port outside 1..65535; 4 address reuse refused; gave_up;
    // no_thread when the object's threads could not be started.
    int connect_to(const address_list& hosts, int port, const give_up_check& give_up = {},
                   const attempt_notice& attempting = {});
    // Both threads run: false leaves the object unconnected for good.
    bool running() const;
    // The numeric address connected to, as the list wrote it.
    const std::string& peer() const;
    int queue_bytes(const void* data, int count);
    bool queue_line(const std::string& text);
    // timeout_ms -1: one attempt; 0: no limit; > 0: at most that long. count
    // is replaced by the bytes delivered; the result is count when all were.
    int get(void* destination, int& count, int timeout_ms);
    // Sleeps until bytes are pending or the connection has closed (true),
    // or until one of also is readable, a signal arrives or until passes
    // (false).
    bool wait(const std::vector<int>& also, const Deadline& until);
    // The bytes that arrived first, as they arrived; nullptr when none are
    // pending. give_back when done with them.
    received_ptr take();
    void give_back(received_ptr piece);
    int pending() const;
    bool closed() const;
    // Why the connection closed: 0 when the peer ended its stream (or it
    // never opened), else the errno of the receive or send that failed.
    int failure() const;
    int disconnect();

private:
    void send_loop();
    void receive_loop();
    int wait_for_room();
    int fill(int fd, int& got);
    void store_received(int count);
    received_ptr pop_arrived();
    void recycle(received_ptr piece);
    void wake_reader();
    void wait_for_sends();

    // send_ready wakes the send thread (bytes queued, connected, quit) and
    // a disconnect waiting for the queue to drain (bytes sent, closed).
    std::vector<char> send_queue;
    std::atomic<int> send_start{0}, send_end{0};
    int64_t sent_total = 0;  // under send_lock: how a stalled send shows
    std::mutex send_lock;
    std::condition_variable send_ready;
    // Under recv_lock: the blocks received and not yet taken, oldest first,
    // and the blocks given back. room_ready wakes the receive thread
    // (connected, blocks taken, quit); a reader asleep in wait learns of
    // bytes and of the close through arrival_fd.
    std::deque<received_ptr> arrived;
    std::vector<received_ptr> spare;
    std::atomic<int> unread{0};
    bool reader_asleep = false;
    int arrival_fd = -1;  // made by a connect that succeeds
    mutable std::mutex recv_lock;
    std::condition_variable room_ready;
    received_ptr filling;  // the receive thread's alone: recv writes here
    std::string peer_address;
    std::atomic<int> handle{-1};
    std::atomic<int> quit{0};
    std::atomic<int> failed_with{0};
    int owned_handle = -1;  // closed by the destructor, after the threads end
    std::thread send_thread, recv_thread;
};

std::string status_text(int code);

}  // namespace chi
