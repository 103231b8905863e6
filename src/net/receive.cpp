#include "net/receive.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double SilenceLimitSeconds = 60;

}  // namespace

Transfer::Transfer(chi::socket& over, FetchWatch& told)
    : connection(over), watch(told), silence(SilenceLimitSeconds), wake_by(HUGE_VAL)
{
}

bool AwaitBytes(Transfer& transfer)
{
    chi::socket& connection = transfer.connection;
    Deadline until(std::min(transfer.silence.left(), transfer.wake_by.left()));
    connection.wait(transfer.watch.keyboard(), until);
    if (transfer.watch.escapePressed()) transfer.interrupted = true;
    if (connection.pending() > 0) transfer.silence = Deadline(SilenceLimitSeconds);
    else if (!connection.closed() && transfer.silence.passed()) transfer.interrupted = true;
    return connection.pending() > 0 && !transfer.interrupted;
}

int TakeArrived(Transfer& transfer, char* destination, int count)
{
    if (!AwaitBytes(transfer)) return 0;
    int taken = count;
    transfer.connection.get(destination, taken, -1);
    return taken;
}

chi::received_ptr TakePiece(Transfer& transfer)
{
    return AwaitBytes(transfer) ? transfer.connection.take() : nullptr;
}

bool TransferDone(Transfer& transfer)
{
    if (!transfer.connection.closed() || transfer.connection.pending() != 0) return false;
    if (transfer.connection.failure() != 0) transfer.interrupted = true;
    return true;
}
