// The CONNECT request, the proxy's verdict on its reply, and the echo of the
// header lines that follow an acceptance.
#include "net/proxy.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/url.h"
#include "common/version.h"

namespace {

const char* const Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A reply's status line and header end within this many bytes, and each of
// its lines is echoed to this many at most: a proxy cannot make the program
// hold or print without bound.
constexpr size_t HeaderLimit = 64 * 1024;
constexpr size_t EchoLimit = 200;

// One line of the reply, ended by CR LF or a bare LF (not kept). False when
// a close, a silence, Escape or the end of budget (the bytes the reply may
// still take) came first; the line then holds what arrived of it.
bool ReadReplyLine(Transfer& transfer, size_t& budget, std::string& line)
{
    line.clear();
    while (budget > 0 && !transfer.interrupted && !TransferDone(transfer)) {
        char c;
        if (TakeArrived(transfer, &c, 1) == 0) continue;
        --budget;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        line += c;
    }
    return false;
}

// The lines up to the blank one that ends the header, which is the only
// way a header may end; bytes after it stay pending.
bool ReadHeader(Transfer& transfer, size_t budget, std::vector<std::string>& header)
{
    std::string line;
    while (ReadReplyLine(transfer, budget, line)) {
        if (line.empty()) return true;
        header.push_back(line);
    }
    return false;
}

// "HTTP/1.", one digit, a space and exactly three digits.
bool IsStatusLine(const std::string& line)
{
    auto digit = [&line](size_t i) { return i < line.size() && line[i] >= '0' && line[i] <= '9'; };
    return line.compare(0, 7, "HTTP/1.") == 0 && digit(7) && line.size() >= 12 && line[8] == ' ' &&
           digit(9) && digit(10) && digit(11) && (line.size() == 12 || line[12] == ' ');
}

std::string Shortened(const std::string& line)
{
    return line.size() <= EchoLimit ? line : line.substr(0, EchoLimit) + "...";
}

void SendConnectRequest(chi::socket& connection, const std::string& host, int port,
                        const std::string& credentials)
{
    std::string target = LocatorHost(host) + ":" + std::to_string(port);
    connection.queue_line("CONNECT " + target + " HTTP/1.0");
    connection.queue_line(std::string("User-agent: ") + ProgramTitle);
    if (!credentials.empty())
        connection.queue_line("Proxy-authorization: Basic " + Base64Encode(credentials));
    connection.queue_line("");
}

std::string RefusalText(const std::string& code)
{
    if (code == " 405")
        return "Network error: it seems that the proxy doesn't support the CONNECT method -> ";
    if (code == " 407") return "Network error: proxy requires authentication -> ";
    if (code == " 504") return "Network error: proxy could not contact remote server -> ";
    return "Network error: proxy rejected request -> ";
}

}  // namespace

FetchResult OpenProxyTunnel(Transfer& transfer, const std::string& host, int port,
                            const std::string& credentials)
{
    const FetchResult interrupted{FetchOutcome::Interrupted, "", 0};
    SendConnectRequest(transfer.connection, host, port, credentials);
    size_t budget = HeaderLimit;
    std::string status;
    ReadReplyLine(transfer, budget, status);
    std::string code = IsStatusLine(status) ? status.substr(8, 4) : "";
    std::vector<std::string> header;
    // A reply cut off before the end of its header accepts nothing.
    if (code == " 200" && !ReadHeader(transfer, budget, header)) code.clear();
    if (transfer.interrupted) return interrupted;
    if (code != " 200") return {FetchOutcome::Refused, RefusalText(code) + Shortened(status), 0};
    for (const std::string& line : header) transfer.watch.proxyLine(Shortened(line));
    transfer.watch.proxyLine("");  // the blank line that ends the header
    return {};
}

std::string Base64Encode(const std::string& text)
{
    std::string out(4 * ((text.size() + 2) / 3), '=');
    for (size_t i = 0, o = 0; i < text.size(); i += 3, o += 4) {
        size_t n = std::min<size_t>(3, text.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? (unsigned char)text[i + k] : 0);
        for (size_t k = 0; k <= n; ++k) out[o + k] = Base64Alphabet[group >> (18 - 6 * k) & 63];
    }
    return out;
}
