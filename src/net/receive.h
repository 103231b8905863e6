// Taking a peer's bytes as they arrive without letting a silent peer hold
// the program: a transfer is interrupted after 60 s without a byte, when
// the watch says the user pressed Escape, or when the connection ends in an
// error rather than the peer's close. Between arrivals it sleeps on the
// connection and the watch's keyboard, never on a timer.
#pragma once
#include "common/clock.h"
#include "net/outcome.h"
#include "net/socket.h"

struct Transfer {
    Transfer(chi::socket& connection, FetchWatch& watch);
    chi::socket& connection;
    FetchWatch& watch;
    Deadline silence;        // the peer's time for its next byte
    Deadline wake_by;        // a wait ends by then too (the next progress box)
    bool interrupted = false;
};

// Waits for bytes as above: true once some are pending; false when the
// connection closed with none, the transfer was interrupted, or the sleep
// ended for a key, a signal or wake_by.
bool AwaitBytes(Transfer& transfer);
// Takes up to count bytes into destination once some are pending, waiting
// for them as above; returns the number taken (0: none yet, or the
// transfer ended).
int TakeArrived(Transfer& transfer, char* destination, int count);
// The same, the bytes as they arrived, taken whole; nullptr when none.
chi::received_ptr TakePiece(Transfer& transfer);
// The connection has closed and every byte that arrived was taken; a close
// by a failed receive or send marks the transfer interrupted.
bool TransferDone(Transfer& transfer);
