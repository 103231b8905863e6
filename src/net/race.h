// Connecting to the first of several addresses that answers: attempts start
// one after the other, a short stagger apart or at once after a failure,
// and the first connection made wins.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "net/resolve.h"

namespace chi {

struct endpoint {
    std::string address;  // numeric
    int port;
};

struct race_rules {
    int stagger_ms = 250;   // the next attempt starts after this long without an answer
    int limit_ms = 20000;   // the whole race
    give_up_check give_up;
    std::function<void(const endpoint&)> attempting;  // told as each attempt starts
};

struct race_result {
    int status = 3;   // 0 connected; else connect_to's code of the failure
    int fd = -1;      // the winner's socket, blocking, when connected
    int winner = -1;  // its place in the endpoints
};

// In the order given. When all fail: 3 when any connect was tried or timed
// out, otherwise the code of the last failure before one (1, 2 or 4).
race_result race_connections(const std::vector<endpoint>& endpoints, const race_rules& rules);

}  // namespace chi
