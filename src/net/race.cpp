// The connection race: non-blocking connects to a list of endpoints, watched
// together with the keyboard in one poll on the caller's thread, which
// sleeps until an attempt ends, a key arrives or the next start is due.
#include "net/race.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/clock.h"

namespace chi {

namespace {

struct Attempt {
    int fd;
    int index;
};

// Where a race stands.
struct Race {
    Race(const std::vector<endpoint>& to, const race_rules& under) : endpoints(to), rules(under) {}
    const std::vector<endpoint>& endpoints;
    const race_rules& rules;
    std::vector<Attempt> running;
    int next = 0;
    Deadline next_start{0};
    race_result result;
    bool connect_tried = false;
};

// A non-blocking socket connecting (or connected) to where; -1 with code
// set when the attempt failed (3 when its connect did).
int OpenSocket(const endpoint& where, int& code)
{
    if (where.port < 1 || where.port > 65535) {
        code = 3;
        return -1;
    }
    addrinfo hints{}, *found = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    std::string port = std::to_string(where.port);
    if (getaddrinfo(numeric_zone(where.address).c_str(), port.c_str(), &hints, &found) != 0) {
        code = 2;
        return -1;
    }
    int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int one = 1;
    code = fd < 0 ? 1 : setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ? 4 : 0;
    if (code == 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0 &&
        errno != EINPROGRESS)
        code = 3;
    freeaddrinfo(found);
    if (code != 0 && fd >= 0) close(fd);
    return code == 0 ? fd : -1;
}

// The winner, made blocking again for the connection's threads.
void Win(Race& race, int fd, int index)
{
    int flags = fcntl(fd, F_GETFL);
    // On failure the socket is closed here and result.fd stays -1, so the race goes on with the
    // other attempts.
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return;
    }
    race.result = {0, fd, index};
}

// The next endpoint's attempt; after a failure the one behind it may start
// at once.
void StartNext(Race& race)
{
    int index = race.next++;
    const endpoint& where = race.endpoints[index];
    if (race.rules.attempting) race.rules.attempting(where);
    int code;
    int fd = OpenSocket(where, code);
    race.connect_tried = race.connect_tried || code == 0 || code == 3;
    if (fd < 0) {
        if (!race.connect_tried) race.result.status = code;
        return;
    }
    race.running.push_back({fd, index});
    race.next_start = Deadline(race.rules.stagger_ms / 1000.0);
}

// One look at the running attempts, asleep until one ends, a key arrives
// or wait_ms pass: a finished one wins or drops out.
void WatchRunning(Race& race, int wait_ms)
{
    std::vector<pollfd> watch;
    for (const Attempt& a : race.running) watch.push_back({a.fd, POLLOUT, 0});
    if (sleep_on(watch, race.rules.give_up.wake_on, wait_ms) <= 0) return;
    std::vector<Attempt> still;
    for (size_t i = 0; i < watch.size(); ++i) {
        const Attempt& a = race.running[i];
        int error = 0;
        socklen_t length = sizeof error;
        if (watch[i].revents == 0 || race.result.fd >= 0) {
            still.push_back(a);
        } else if (getsockopt(a.fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
            Win(race, a.fd, a.index);
        } else {
            close(a.fd);
            race.next_start = Deadline(0);
        }
    }
    race.running = still;
}

}  // namespace

race_result race_connections(const std::vector<endpoint>& endpoints, const race_rules& rules)
{
    Race race(endpoints, rules);
    race.result.status = endpoints.empty() ? 2 : 3;
    Deadline deadline(rules.limit_ms / 1000.0);
    while (race.result.fd < 0) {
        bool more = race.next < int(endpoints.size());
        if (more && (race.running.empty() || race.next_start.passed())) {
            StartNext(race);
            continue;
        }
        if (race.running.empty() || deadline.passed()) break;
        int wait_ms = deadline.waitMs(rules.limit_ms);
        if (more) wait_ms = std::min(wait_ms, race.next_start.waitMs(rules.limit_ms));
        WatchRunning(race, wait_ms);
        if (race.result.fd < 0 && rules.give_up()) {
            race.result.status = gave_up;
            break;
        }
    }
    for (const Attempt& a : race.running) close(a.fd);
    if (race.result.fd < 0 && race.connect_tried && race.result.status != gave_up)
        race.result.status = 3;
    return race.result;
}

}  // namespace chi
