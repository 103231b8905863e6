// Taking a peer's bytes as they arrive without letting a silent peer hold
// the program: a transfer is interrupted after 60 s without a byte, when
// the user presses Escape in the interactive mode, or when the connection
// ends in an error rather than the peer's close.
#pragma once
#include "net/socket.h"

struct Transfer {
    explicit Transfer(chi::socket& connection);
    chi::socket& connection;
    double last_arrival;  // monotonic seconds
    bool interrupted = false;
};

// In the interactive mode: Escape was pressed since the last look (the other
// keys pressed are dropped). Always false in batch mode.
bool UserPressedEscape();

// Takes up to count bytes into destination, waiting at most a short slice
// for them; returns the number taken.
int TakeArrived(Transfer& transfer, char* destination, int count);
// The connection has closed and every byte that arrived was taken; a close
// by a failed receive or send marks the transfer interrupted.
bool TransferDone(Transfer& transfer);
