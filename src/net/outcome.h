// What a fetch hands up: how it ended, as a value, and the small interface
// through which it tells the user where it is and asks whether the user
// gave it up. The shell supplies the interface: the window draws boxes,
// batch mode prints lines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class FetchOutcome {
    Done,         // the server closed the connection: the whole resource arrived
    Interrupted,  // a silent peer, Escape, a failed receive or send, a sink that refused
    GaveUp,       // Escape before the connection was made: nothing was fetched
    TooLarge,     // more than a page held whole takes: its first bytes are kept
    NotResolved,  // the host name was not found: nothing was fetched
    NoThread,     // the lookup's or the connection's threads could not start: nothing was fetched
    Refused,      // the proxy refused the tunnel; text says why
    Failed,       // no connection; text says why
};

struct FetchResult {
    FetchOutcome outcome = FetchOutcome::Done;
    std::string text;  // Refused and Failed: the failure as the user reads it
    int error = 0;     // the errno of the receive or send that cut it short
};

class FetchWatch {
public:
    virtual ~FetchWatch() = default;
    virtual void resolving() {}
    virtual void connecting(const std::string& /*address*/) {}
    virtual void waiting(const std::string& /*address*/) {}
    virtual void requested(const std::string& /*selector*/) {}
    // A header line of the proxy's acceptance.
    virtual void proxyLine(const std::string& /*line*/) {}
    // bytes arrived so far; at most every 0.33 seconds, and once at the end.
    virtual void progress(int64_t /*bytes*/) {}
    // Escape was pressed since the last look.
    virtual bool escapePressed() { return false; }
    // Descriptors that turn readable when a key arrives (or something else
    // escapePressed reads away): a wait sleeps on them and then asks.
    virtual std::vector<int> keyboard() { return {}; }
};
