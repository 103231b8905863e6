// FetchResource: the road from a host name to the bytes of a resource in
// FileBuffer, with its boxes, the host cache and the progress line.
#include "net/fetch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/state.h"
#include "net/proxy.h"
#include "net/receive.h"
#include "net/socket.h"
#include "screen/message.h"
#include "screen/terminal.h"

ByteArray FileBuffer(1024);
int64_t FileSize = 0;
bool FetchInterrupted = false;
bool FetchTooLarge = false;
int FetchFailure = 0;
HostCacheEntry HostCache[20];

namespace {

constexpr double CacheFreshSeconds = 600;
constexpr double ProgressEverySeconds = 0.33;
// Bytes taken per pass at most; their pages are brought in before the take,
// which holds the connection's receive lock.
constexpr int64_t TakeAtMost = 1 << 20;

std::string LowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// The cached addresses of name, its entry moved to the front; none when
// there is no fresh entry.
std::vector<std::string> CachedAddresses(const std::string& name)
{
    std::string lower = LowerCase(name);
    for (int i = 0; i < 20; ++i) {
        HostCacheEntry& entry = HostCache[i];
        if (entry.name != lower || std::fabs(NowSeconds() - entry.time) >= CacheFreshSeconds)
            continue;
        std::rotate(HostCache, HostCache + i, HostCache + i + 1);
        return HostCache[0].addresses;
    }
    return {};
}

std::string AmountText(int64_t bytes)
{
    static const struct {
        int64_t unit;
        const char* name;
    } Units[] = {{1073741824, " GiB"}, {1048576, " MiB"}, {1024, " KiB"}};
    char text[64];
    for (const auto& u : Units) {
        if (bytes <= u.unit) continue;
        std::snprintf(text, sizeof text, "%.2f%s", double(bytes) / double(u.unit), u.name);
        return text;
    }
    return std::to_string(bytes) + " bytes";
}

// The next bytes into FileBuffer, doubled whenever it is full. A page past
// ViewLimit, or beyond the memory there is, interrupts the transfer.
void TakeIntoFileBuffer(Transfer& transfer)
{
    if (FileSize == ViewLimit) {
        char beyond;
        if (TakeArrived(transfer, &beyond, 1) > 0) transfer.interrupted = FetchTooLarge = true;
        return;
    }
    if (size_t(FileSize) == FileBuffer.size() &&
        !FileBuffer.resize(size_t(std::min<int64_t>(2 * int64_t(FileBuffer.size()), ViewLimit)))) {
        transfer.interrupted = true;
        return;
    }
    int room = int(std::min<int64_t>(int64_t(FileBuffer.size()) - FileSize, TakeAtMost));
    FileBuffer.prepare(size_t(FileSize), size_t(room));
    FileSize += TakeArrived(transfer, FileBuffer.data() + FileSize, room);
}

// Takes the response until the server closes the connection: into
// FileBuffer, or through sink a piece at a time.
void ReceiveResource(Transfer& transfer, const ByteSink& sink, double& last_progress)
{
    std::vector<char> piece(sink ? size_t(TakeAtMost) : 0);
    int64_t received = 0;
    while (!TransferDone(transfer) && !transfer.interrupted) {
        if (!BatchMode && std::fabs(NowSeconds() - last_progress) > ProgressEverySeconds) {
            ShowProgress(received);
            last_progress = NowSeconds();
        }
        if (!sink) {
            TakeIntoFileBuffer(transfer);
            received = FileSize;
            continue;
        }
        int taken = TakeArrived(transfer, piece.data(), int(piece.size()));
        if (taken > 0 && !sink(piece.data(), size_t(taken))) transfer.interrupted = true;
        received += taken;
    }
    if (!BatchMode) ShowProgress(received);
}

void SendRequest(chi::socket& connection, const std::string& selector, const std::string& query)
{
    connection.queue_line(query.empty() ? selector : selector + '\t' + query);
    if (BatchMode) {
        WriteText("Downloading \"" + selector + "\"...", true);
        Term->flush();
    }
}

void FetchOverNetwork(chi::socket& connection, const std::vector<std::string>& addresses,
                      int target_port, const std::string& host, int port,
                      const std::string& selector, const std::string& query,
                      const ByteSink& sink)
{
    double last_progress = NowSeconds();
    int status = connection.connect_to(addresses, target_port, UserPressedEscape,
                                       [](const std::string& address) {
                                           ShowMessage("Connecting to " + address + "...", 0);
                                       });
    if (status == chi::gave_up) {
        FetchInterrupted = true;
        return;
    }
    if (status != 0) QuitProgram("Network error: " + chi::status_text(status));
    ShowMessage("Waiting for data from " + connection.peer() + "...", 0);
    Transfer transfer(connection);
    if (ProxyHost.empty() || OpenProxyTunnel(transfer, host, port)) {
        SendRequest(connection, selector, query);
        ReceiveResource(transfer, sink, last_progress);
    }
    FetchInterrupted = transfer.interrupted;
    FetchFailure = connection.failure();
    Pause(1);
}

// The addresses of target, with the "Resolving..." box unless it is an
// address itself; the status of ResolveHost.
int FindAddresses(const std::string& target, std::vector<std::string>& addresses)
{
    addresses = {target};
    if (IsIPv4Address(target) || chi::is_ipv6_address(target)) return 0;
    ShowMessage("Resolving...", 0);
    return ResolveHost(target, addresses, UserPressedEscape);
}

// Nothing was fetched: the page held stays, and the loop goes back or asks.
void SkipFetch(const std::string& why)
{
    ShowMessage(why, 1000);
    HistoryMark = DoNotHistorize;
    SkipView = true;
}

}  // namespace

void FetchResource(const std::string& host, int port, const std::string& selector,
                   const std::string& query, const ByteSink& sink)
{
    const std::string& target = ProxyHost.empty() ? host : ProxyHost;
    int target_port = ProxyHost.empty() ? port : ProxyPort;
    FetchInterrupted = FetchTooLarge = false;
    FetchFailure = 0;
    if (SkipView) {
        SkipView = false;
        return;
    }
    std::vector<std::string> addresses;
    int found = FindAddresses(target, addresses);
    if (found == 2) return SkipFetch("ERROR: Failed to resolve host!");
    chi::socket connection;
    if (found == chi::no_thread || !connection.running())
        return SkipFetch("ERROR: Failed to start a thread!");
    FileBuffer.renew(1024);
    FileSize = 0;
    // Escape while resolving ends the fetch as Escape in the transfer does.
    if (found == chi::gave_up) FetchInterrupted = true;
    else FetchOverNetwork(connection, addresses, target_port, host, port, selector, query, sink);
}

int ResolveHost(const std::string& name, std::vector<std::string>& addresses,
                const std::function<bool()>& give_up)
{
    addresses = name.empty() ? std::vector<std::string>() : CachedAddresses(name);
    if (!addresses.empty()) return 0;
    int status = chi::resolve_unless(name, give_up, addresses);
    std::erase_if(addresses, [](const std::string& a) {
        return a == "0.0.0.0" || a == "255.255.255.255";
    });
    if (status != 0) return status;
    if (addresses.empty()) return 2;
    std::move_backward(HostCache, HostCache + 19, HostCache + 20);
    HostCache[0] = {LowerCase(name), addresses, NowSeconds()};
    return 0;
}

bool IsIPv4Address(const std::string& text)
{
    if (text.size() < 7 || text.size() > 15) return false;
    int groups[4] = {0, 0, 0, 0};  // an empty group counts as 0
    int group = 0;
    for (char c : text) {
        if (c == '.') {
            ++group;
        } else if (group > 3 || c < '0' || c > '9') {
            return false;
        } else {
            groups[group] = std::min(groups[group] * 10 + (c - '0'), 256);
        }
    }
    return std::all_of(groups, groups + 4, [](int g) { return g <= 255; });
}

void ShowProgress(int64_t bytes)
{
    std::string field = ("[" + AmountText(bytes) + "]" + std::string(11, ' ')).substr(0, 13);
    ShowMessage("Downloading... " + field, 0);
}
