// From a host text to the addresses a connection tries, in the order it
// tries them, and the lookup that the user may give up on.
#pragma once
#include <poll.h>

#include <functional>
#include <string>
#include <vector>

namespace chi {

// How a wait learns that the user gave it up. It sleeps on its own work and
// on wake_on (the keyboard), never on a timer; whenever it wakes, ask is
// asked, and true abandons the wait. ask reads what made its descriptors
// readable, so that they are quiet again.
struct give_up_check {
    std::function<bool()> ask;
    std::vector<int> wake_on;
    bool operator()() const { return ask && ask(); }
};
// Codes beside connect_to's 0 to 4, with no text of their own: give_up said
// yes first; a thread the work needs could not be started.
constexpr int gave_up = 7;
constexpr int no_thread = 8;

// Numeric texts such as "127.0.0.1" and "::1".
using address_list = std::vector<std::string>;

// An IPv6 address written without brackets, a zone ("%lo", "%2") allowed:
// numeric, never a name for the resolver.
bool is_ipv6_address(const std::string& text);
// The address with an interface name in its zone as the interface's number
// ("fe80::1%lo": "fe80::1%1"), as the system reads a numeric address; as it
// is when it has no zone or the zone names no interface.
std::string numeric_zone(const std::string& address);
// An address, IPv4 (as inet_addr reads it) or IPv6, is its own list;
// otherwise the name, leading "http://" and anything from the first "/"
// dropped, is looked up for both families, unless it holds a ":", which no
// name does. Empty when nothing is found.
address_list resolve(const std::string& host);
// The first IPv6 address first, then the families alternate, each keeping
// the order the resolver gave.
address_list interleave_families(const address_list& addresses);
// poll on watch and, after it, on also for reading, at most ms (-1: no
// limit): the result of poll, which leaves its revents in watch; a signal
// that ends the sleep is a wake like any other (0), never a failure.
int sleep_on(std::vector<pollfd>& watch, const std::vector<int>& also, int ms);
// resolve on a thread of its own, so that give_up is asked while the
// resolver takes its time: 0 found, 2 nothing found, gave_up (the
// lookup then ends unseen) or no_thread.
int resolve_unless(const std::string& host, const give_up_check& give_up,
                   address_list& addresses);

}  // namespace chi
