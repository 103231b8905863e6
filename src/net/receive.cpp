#include "net/receive.h"

#include "common/clock.h"

namespace {

// Short enough that Escape is seen at once, long enough to cost nothing.
constexpr int SliceMs = 100;
constexpr double SilenceLimitSeconds = 60;

}  // namespace

// The silence is measured on the monotonic clock itself, never on one a
// test put in its place: a silent peer must always come to an end.
Transfer::Transfer(chi::socket& over, FetchWatch& told)
    : connection(over), watch(told), last_arrival(MonotonicSeconds())
{
}

int TakeArrived(Transfer& transfer, char* destination, int count)
{
    int taken = count;
    transfer.connection.get(destination, taken, SliceMs, false);
    double now = MonotonicSeconds();
    if (taken > 0) transfer.last_arrival = now;
    else if (now - transfer.last_arrival >= SilenceLimitSeconds) transfer.interrupted = true;
    if (transfer.watch.escapePressed()) transfer.interrupted = true;
    return taken;
}

bool TransferDone(Transfer& transfer)
{
    if (!transfer.connection.closed() || transfer.connection.pending() != 0) return false;
    if (transfer.connection.failure() != 0) transfer.interrupted = true;
    return true;
}
