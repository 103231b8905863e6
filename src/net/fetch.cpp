// FetchResource: the road from a host name to the bytes of a resource in a
// page or a sink, with the host cache, and what the fetch tells its watch.
#include "net/fetch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/clock.h"
#include "common/text.h"
#include "net/proxy.h"
#include "net/receive.h"
#include "net/socket.h"

HostCacheEntry HostCache[20];

namespace {

constexpr double CacheFreshSeconds = 600;
constexpr double ProgressEverySeconds = 0.33;
// Bytes taken per pass at most; their pages are brought in before the take,
// which holds the connection's receive lock.
constexpr int64_t TakeAtMost = 1 << 20;

// Escape, read from the keyboard that the watch says wakes a wait.
chi::give_up_check EscapeOf(FetchWatch& watch)
{
    return {[&watch] { return watch.escapePressed(); }, watch.keyboard()};
}

// The cached addresses of name, its entry moved to the front; none when
// there is no fresh entry.
std::vector<std::string> CachedAddresses(const std::string& name)
{
    std::string lower = LowerCase(name);
    for (int i = 0; i < 20; ++i) {
        HostCacheEntry& entry = HostCache[i];
        if (entry.name != lower || NowSeconds() - entry.time >= CacheFreshSeconds)
            continue;
        std::rotate(HostCache, HostCache + i, HostCache + i + 1);
        return HostCache[0].addresses;
    }
    return {};
}

// The next bytes into the page, doubled when it is full and more bytes
// are there, never for a close. A page past ViewLimit, or beyond the
// memory there is, interrupts the transfer.
void TakeIntoPage(Transfer& transfer, ByteArray& page, int64_t& size, bool& too_large)
{
    if (!AwaitBytes(transfer)) return;
    if (size == ViewLimit) {
        transfer.interrupted = too_large = true;
        return;
    }
    if (size_t(size) == page.size() &&
        !page.resize(size_t(std::min<int64_t>(2 * int64_t(page.size()), ViewLimit)))) {
        transfer.interrupted = true;
        return;
    }
    int room = int(std::min<int64_t>(int64_t(page.size()) - size, TakeAtMost));
    page.prepare(size_t(size), size_t(room));
    transfer.connection.get(page.data() + size, room, -1);
    size += room;
}

// The next piece through sink, where it was received; a sink that refuses
// interrupts the transfer. The bytes it took.
int64_t TakeIntoSink(Transfer& transfer, const ByteSink& sink)
{
    chi::received_ptr piece = TakePiece(transfer);
    if (!piece) return 0;
    int64_t size = int64_t(piece->size());
    if (!sink(piece->data(), piece->size())) transfer.interrupted = true;
    transfer.connection.give_back(std::move(piece));
    return size;
}

// The progress box at most every 0.33 seconds while the count changes: a
// wait for bytes ends when the box is due for bytes it does not show yet.
void ReportProgress(Transfer& transfer, int64_t received, int64_t& shown, double& last_progress)
{
    double since = NowSeconds() - last_progress;
    if (received != shown && since > ProgressEverySeconds) {
        transfer.watch.progress(received);
        shown = received;
        last_progress = NowSeconds();
        since = 0;
    }
    transfer.wake_by = Deadline(received == shown ? HUGE_VAL : ProgressEverySeconds - since);
}

// Takes the response until the server closes the connection: into the
// page, or through the sink a piece at a time.
FetchOutcome ReceiveResource(Transfer& transfer, const FetchTarget& into, double& last_progress)
{
    int64_t received = 0, shown = -1;
    bool too_large = false;
    while (!TransferDone(transfer) && !transfer.interrupted) {
        ReportProgress(transfer, received, shown, last_progress);
        if (into.sink) {
            received += TakeIntoSink(transfer, into.sink);
            continue;
        }
        TakeIntoPage(transfer, *into.bytes, *into.size, too_large);
        received = *into.size;
    }
    transfer.watch.progress(received);
    if (too_large) return FetchOutcome::TooLarge;
    return transfer.interrupted ? FetchOutcome::Interrupted : FetchOutcome::Done;
}

// What the server is asked for, and the proxy the request goes through.
struct Request {
    const std::string& host;
    int port;
    const std::string& selector;
    const std::string& query;
    const ProxySettings& proxy;
};

FetchResult FetchOverNetwork(chi::socket& connection, const std::vector<std::string>& addresses,
                             const Request& request, FetchWatch& watch, const FetchTarget& into)
{
    double last_progress = NowSeconds();
    const ProxySettings& proxy = request.proxy;
    int target_port = proxy.host.empty() ? request.port : proxy.port;
    int status = connection.connect_to(addresses, target_port, EscapeOf(watch),
                                       [&](const std::string& address) { watch.connecting(address); });
    if (status == chi::gave_up) return {FetchOutcome::GaveUp, "", 0};
    if (status != 0) return {FetchOutcome::Failed, "Network error: " + chi::status_text(status), 0};
    if (!into.sink) {
        into.bytes->renew(1024);
        *into.size = 0;
    }
    watch.waiting(connection.peer());
    Transfer transfer(connection, watch);
    FetchResult result;
    if (!proxy.host.empty())
        result = OpenProxyTunnel(transfer, request.host, request.port, proxy.auth);
    if (result.outcome == FetchOutcome::Done) {
        const std::string& selector = request.selector;
        connection.queue_line(request.query.empty() ? selector : selector + '\t' + request.query);
        watch.requested(selector);
        result.outcome = ReceiveResource(transfer, into, last_progress);
    }
    result.error = connection.failure();
    return result;
}

// The addresses of target, the watch told of the lookup unless it is an
// address itself; the status of ResolveHost.
int FindAddresses(const std::string& target, std::vector<std::string>& addresses,
                  FetchWatch& watch)
{
    addresses = {target};
    if (IsIPv4Address(target) || chi::is_ipv6_address(target)) return 0;
    watch.resolving();
    return ResolveHost(target, addresses, EscapeOf(watch));
}

}  // namespace

FetchResult FetchResource(const std::string& host, int port, const std::string& selector,
                          const std::string& query, const ProxySettings& proxy,
                          FetchWatch& watch, const FetchTarget& into)
{
    const std::string& target = proxy.host.empty() ? host : proxy.host;
    std::vector<std::string> addresses;
    int found = FindAddresses(target, addresses, watch);
    if (found == 2) return {FetchOutcome::NotResolved, "", 0};
    chi::socket connection;
    if (found == chi::no_thread || !connection.running()) return {FetchOutcome::NoThread, "", 0};
    if (found == chi::gave_up) return {FetchOutcome::GaveUp, "", 0};
    return FetchOverNetwork(connection, addresses, {host, port, selector, query, proxy}, watch,
                            into);
}

int ResolveHost(const std::string& name, std::vector<std::string>& addresses,
                const chi::give_up_check& give_up)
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
