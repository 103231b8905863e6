// A proxy's answer to the tunnel request, from a loopback peer in this
// process: "HTTP/1.x 200" and a blank line within 64 KiB open the tunnel,
// the header lines are echoed with "& " (each to 200 bytes) and what follows
// the blank line stays for the resource. Also Base64Encode against a
// decoder.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "fuzz_screen.h"
#include "net/proxy.h"
#include "net/receive.h"
#include "net/socket.h"
#include "term/terminal.h"
#include "shell/report.h"

namespace {

// The peer: takes the request up to its empty line, answers, ends its
// stream and waits for the program to close.
struct Peer {
    std::mutex lock;
    std::condition_variable done_changed;
    std::string answer;
    bool done = true;
    int port = 0;
};
Peer TheProxy;

void Serve(int listener)
{
    for (;;) {
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        {
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, n);
            }
            std::string answer;
            {
                std::lock_guard<std::mutex> hold(TheProxy.lock);
                answer = TheProxy.answer;
            }
            for (size_t at = 0; at < answer.size();) {
                ssize_t n = send(fd, answer.data() + at, answer.size() - at, MSG_NOSIGNAL);
                if (n <= 0) break;
                at += n;
            }
            shutdown(fd, SHUT_WR);
            while (recv(fd, buffer, sizeof buffer, 0) > 0) {}
            close(fd);
        }
        std::lock_guard<std::mutex> hold(TheProxy.lock);
        TheProxy.done = true;
        TheProxy.done_changed.notify_all();
    }
}

void StartProxy()
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    Require(bind(listener, (sockaddr*)&address, sizeof address) == 0 && listen(listener, 4) == 0 &&
                getsockname(listener, (sockaddr*)&address, &length) == 0,
            "a loopback listener");
    TheProxy.port = ntohs(address.sin_port);
    std::thread(Serve, listener).detach();
}

void Answer(std::string_view answer)
{
    std::lock_guard<std::mutex> hold(TheProxy.lock);
    TheProxy.answer = answer;
    TheProxy.done = false;
}

// The peer has closed before the next answer is set.
void WaitServed()
{
    std::unique_lock<std::mutex> hold(TheProxy.lock);
    TheProxy.done_changed.wait(hold, [] { return TheProxy.done; });
}

// The status line that opens the tunnel: "HTTP/1.", a digit, " 200", then
// its end or a space.
bool Accepts(const std::string& status)
{
    return status.size() >= 12 && status.compare(0, 7, "HTTP/1.") == 0 && status[7] >= '0' &&
           status[7] <= '9' && status.compare(8, 4, " 200") == 0 &&
           (status.size() == 12 || status[12] == ' ');
}

// Whether the reply opens the tunnel: lines end in LF, a CR before it not
// kept, and the blank line that ends the header comes within 64 KiB. When
// it does, echo is what the tunnel writes and rest what stays pending.
bool Opens(std::string_view reply, std::string& echo, std::string_view& rest)
{
    std::string_view head = reply.substr(0, 64 * 1024);
    echo.clear();
    for (size_t at = 0, n = 0;; ++n) {
        size_t end = head.find('\n', at);
        if (end == head.npos) return false;
        std::string line(head.substr(at, end - at));
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (n == 0 && !Accepts(line)) return false;
        if (n == 0) continue;
        if (line.size() > 200) line = line.substr(0, 200) + "...";
        echo += "& " + line + "\n";
        if (line.empty()) {
            rest = reply.substr(at);
            return true;
        }
    }
}

void CheckOpened(const std::string& echo, std::string_view rest)
{
    CheckingScreen& screen = UseFuzzScreen(80, 25);
    chi::socket connection;
    Require(connection.connect_to({"127.0.0.1"}, TheProxy.port) == 0, "connected to the peer");
    WindowReport window;
    Transfer transfer(connection, window);
    Require(OpenProxyTunnel(transfer, "gopher.example", 70, "").outcome == FetchOutcome::Done,
            "the tunnel opens on 200");
    Require(screen.written == SafeText(echo), "each header line echoed with \"& \"");
    std::string resource;
    char buffer[4096];
    while (!TransferDone(transfer) && !transfer.interrupted)
        resource.append(buffer, TakeArrived(transfer, buffer, sizeof buffer));
    Require(resource == rest, "the bytes after the header stay for the resource");
}

std::string Base64Decode(const std::string& text)
{
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        size_t v = alphabet.find(c);
        Require(v != std::string::npos, "only the standard alphabet");
        bits = bits << 6 | uint32_t(v);
        if ((count += 6) >= 8) out += char(bits >> (count -= 8) & 255);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (StartProxy(), true);
    (void)started;
    std::string_view reply(reinterpret_cast<const char*>(data), size);
    std::string bytes(reply);
    std::string encoded = Base64Encode(bytes);
    Require(encoded.size() == 4 * ((size + 2) / 3), "four characters for every three bytes");
    size_t padding = (3 - size % 3) % 3;
    Require(encoded.find('=') == (padding ? encoded.size() - padding : std::string::npos),
            "padding only at the end, one \"=\" a missing byte");
    Require(Base64Decode(encoded) == bytes, "Base64Encode decodes back");

    std::string echo;
    std::string_view rest;
    // Any other reply ends the program, which the program tests look at.
    if (!Opens(reply, echo, rest)) return 0;
    Answer(reply);
    CheckOpened(echo, rest);
    WaitServed();
    return 0;
}
