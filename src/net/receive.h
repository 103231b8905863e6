// Taking a peer's bytes as they arrive without letting a silent peer hold
// the program: a transfer is interrupted after 60 s without a byte, when
// the watch says the user pressed Escape, or when the connection ends in an
// error rather than the peer's close.
#pragma once
#include "net/outcome.h"
#include "net/socket.h"

struct Transfer {
    Transfer(chi::socket& connection, FetchWatch& watch);
    chi::socket& connection;
    FetchWatch& watch;
    double last_arrival;  // monotonic seconds
    bool interrupted = false;
};

// Takes up to count bytes into destination, waiting at most a short slice
// for them; returns the number taken.
int TakeArrived(Transfer& transfer, char* destination, int count);
// The connection has closed and every byte that arrived was taken; a close
// by a failed receive or send marks the transfer interrupted.
bool TransferDone(Transfer& transfer);
