#include "net/receive.h"

#include <chrono>

#include "common/state.h"
#include "screen/terminal.h"

namespace {

// Short enough that Escape is seen at once, long enough to cost nothing.
constexpr int SliceMs = 100;
constexpr double SilenceLimitSeconds = 60;

// Not the wall clock: setting the time must not cut a transfer short.
double MonotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool UserPressedEscape()
{
    if (BatchMode) return false;
    bool escape = false;
    for (std::string key; !(key = ReadKey()).empty();) escape = escape || key == KeyEscape;
    return escape;
}

Transfer::Transfer(chi::socket& over)
    : connection(over), last_arrival(MonotonicSeconds())
{
}

int TakeArrived(Transfer& transfer, char* destination, int count)
{
    int taken = count;
    transfer.connection.get(destination, taken, SliceMs, false);
    double now = MonotonicSeconds();
    if (taken > 0) transfer.last_arrival = now;
    else if (now - transfer.last_arrival >= SilenceLimitSeconds) transfer.interrupted = true;
    if (UserPressedEscape()) transfer.interrupted = true;
    return taken;
}

bool TransferDone(Transfer& transfer)
{
    if (!transfer.connection.closed() || transfer.connection.pending() != 0) return false;
    if (transfer.connection.failure() != 0) transfer.interrupted = true;
    return true;
}
