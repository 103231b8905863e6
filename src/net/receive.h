// Taking a peer's bytes as they arrive without letting a silent peer hold
// the program: a transfer is interrupted after 60 s without a byte, or when
// the user presses Escape in the interactive mode.
#pragma once
#include "net/socket.h"

struct Transfer {
    explicit Transfer(chi::socket& connection);
    chi::socket& connection;
    double last_arrival;  // monotonic seconds
    bool interrupted = false;
};

// Takes up to count bytes into destination, waiting at most a short slice
// for them; returns the number taken.
int TakeArrived(Transfer& transfer, char* destination, int count);
// The peer has closed the connection and every byte it sent was taken.
bool TransferDone(const Transfer& transfer);
