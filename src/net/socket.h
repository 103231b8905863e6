// A TCP client connection served by two background threads: one receives
// into a growable buffer, one drains a growable send queue.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/resolve.h"

namespace chi {

// Told of each address as the connect starts trying it.
using attempt_notice = std::function<void(const std::string& address)>;

class socket {
public:
    socket();
    ~socket();
    socket(const socket&) = delete;
    socket& operator=(const socket&) = delete;

    // 0 connected; 1 no socket; 2 host not found; 3 connect failed, timed
    // out or port outside 1..65535; 4 address reuse refused; gave_up;
    // no_thread when the object's threads could not be started.
    int connect_to(const std::string& host, int port, const give_up_check& give_up = {});
    // Every address of every host in the list, raced (race_connections).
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
    int get(void* destination, int& count, int timeout_ms, bool peek);
    int pending() const;
    bool closed() const;
    // Why the connection closed: 0 when the peer ended its stream (or it
    // never opened), else the errno of the receive or send that failed.
    int failure() const;
    bool consume(int count);
    std::string read_until(const std::string& delimiter);
    std::string read_line();
    int disconnect();

private:
    void send_loop();
    void receive_loop();
    void store_received(const char* bytes, int count);
    void take_received(int count);
    void wait_for_sends();

    // send_ready wakes the send thread (bytes queued, connected, quit) and
    // a disconnect waiting for the queue to drain (bytes sent, closed).
    std::vector<char> send_queue;
    std::atomic<int> send_start{0}, send_end{0};
    int64_t sent_total = 0;  // under send_lock: how a stalled send shows
    std::mutex send_lock;
    std::condition_variable send_ready;
    // recv_ready wakes the receive thread (connected, quit) and readers
    // (bytes arrived, closed).
    std::vector<char> recv_buffer;
    std::atomic<int> recv_start{0}, recv_end{0};
    mutable std::mutex recv_lock;
    std::condition_variable recv_ready;
    std::string peer_address;
    std::atomic<int> handle{-1};
    std::atomic<int> quit{0};
    std::atomic<int> failed_with{0};
    int owned_handle = -1;  // closed by the destructor, after the threads end
    std::thread send_thread, recv_thread;
};

std::string status_text(int code);

}  // namespace chi
