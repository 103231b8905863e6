// A proxy's answer to the tunnel request, from a loopback peer in this
// process: a status with " 200" in characters 9 to 12 opens the tunnel, the
// header lines are echoed with "& " and what follows the empty line stays
// for the resource. Also Base64Encode against a decoder.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "common/state.h"
#include "fuzz_screen.h"
#include "net/proxy.h"
#include "net/receive.h"
#include "net/socket.h"
#include "screen/terminal.h"
#include "shell/watch.h"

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

// What read_line gives: up to CR LF, or all but the last two bytes at the end.
std::string NextLine(std::string_view& rest)
{
    size_t end = rest.find("\r\n");
    std::string line(rest.substr(0, end == rest.npos ? rest.size() : end));
    rest.remove_prefix(end == rest.npos ? rest.size() : end + 2);
    if (end == std::string_view::npos)
        line = line.size() <= 2 ? "" : line.substr(0, line.size() - 2);
    return line;
}

void CheckOpened(std::string_view rest)
{
    std::string echo;
    for (std::string line = "status"; !line.empty();) {
        line = NextLine(rest);
        echo += "& " + line + "\n";
    }
    CheckingScreen& screen = UseFuzzScreen(80, 25);
    chi::socket connection;
    Require(connection.connect_to("127.0.0.1", TheProxy.port) == 0, "connected to the peer");
    WindowWatch window;
    Transfer transfer(connection, window);
    Require(OpenProxyTunnel(transfer, "gopher.example", 70).outcome == FetchOutcome::Done,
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

    std::string_view rest = reply;
    std::string status = NextLine(rest);
    std::string code = status.size() > 8 ? status.substr(8, 4) : "";
    // Any other status ends the program, which the program tests look at.
    if (code != " 200") return 0;
    Answer(reply);
    CheckOpened(rest);
    WaitServed();
    return 0;
}
