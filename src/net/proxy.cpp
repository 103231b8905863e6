// The CONNECT request, the proxy's verdict on its status line, and the echo
// of the header lines that follow an acceptance.
#include "net/proxy.h"

#include <algorithm>
#include <cstdint>

#include "common/state.h"
#include "common/url.h"
#include "screen/terminal.h"

namespace {

const char* const Base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Like read_line, but a silent proxy or Escape ends the wait.
std::string ReadProxyLine(Transfer& transfer)
{
    std::string line;
    while (!transfer.interrupted && !TransferDone(transfer)) {
        char c;
        if (TakeArrived(transfer, &c, 1) == 0) continue;
        line += c;
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) break;
    }
    return line.size() <= 2 ? std::string() : line.substr(0, line.size() - 2);
}

void SendConnectRequest(chi::socket& connection, const std::string& host, int port)
{
    std::string target = LocatorHost(host) + ":" + std::to_string(port);
    connection.queue_line("CONNECT " + target + " HTTP/1.0");
    connection.queue_line("User-agent: Tallowmarten v0.83");
    if (!ProxyAuth.empty())
        connection.queue_line("Proxy-authorization: Basic " + Base64Encode(ProxyAuth));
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

bool OpenProxyTunnel(Transfer& transfer, const std::string& host, int port)
{
    SendConnectRequest(transfer.connection, host, port);
    std::string status = ReadProxyLine(transfer);
    if (transfer.interrupted) return false;
    std::string code = status.size() > 8 ? status.substr(8, 4) : "";
    if (code != " 200") QuitProgram(RefusalText(code) + status);
    for (std::string line = status; !line.empty();) {
        line = ReadProxyLine(transfer);
        if (transfer.interrupted) return false;
        WriteText("& " + line, true);
    }
    return true;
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
