// Host texts to address lists: numeric addresses as they are, names through
// the resolver for both families, ordered for the connection race.
#include "net/resolve.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "common/thread.h"

namespace chi {

namespace {

// A lookup that its waiter may leave: the thread keeps the job alive.
// done_fd turns readable when the addresses are there.
struct Lookup {
    Lookup() : done_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Lookup()
    {
        if (done_fd >= 0) close(done_fd);
    }
    const int done_fd;
    std::mutex lock;
    bool done = false;
    address_list addresses;
};

std::string HostPart(std::string host)
{
    const std::string scheme = "http://";
    while (host.compare(0, scheme.size(), scheme) == 0) host.erase(0, scheme.size());
    return host.substr(0, host.find('/'));
}

address_list LookUp(const std::string& name)
{
    addrinfo hints{}, *found = nullptr;
    hints.ai_family = AF_UNSPEC;
    // One socket type, or getaddrinfo would list an address once for each type and the race would
    // try it repeatedly.
    hints.ai_socktype = SOCK_STREAM;
    address_list addresses;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return addresses;
    for (addrinfo* a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0,
                        NI_NUMERICHOST) == 0)
            addresses.push_back(text);
    }
    freeaddrinfo(found);
    return addresses;
}

}  // namespace

bool is_ipv6_address(const std::string& text)
{
    size_t zone = text.find('%');
    in6_addr address;
    return inet_pton(AF_INET6, text.substr(0, zone).c_str(), &address) == 1 &&
           (zone == text.npos || zone + 1 < text.size());
}

std::string numeric_zone(const std::string& address)
{
    size_t zone = address.find('%');
    if (zone == address.npos) return address;
    unsigned index = if_nametoindex(address.c_str() + zone + 1);
    return index == 0 ? address : address.substr(0, zone + 1) + std::to_string(index);
}

// All bits set is how the IPv4 calls say "none": never an address to try.
// A ":" belongs to no name, so such a text is never looked up.
address_list resolve(const std::string& host)
{
    if (inet_addr(host.c_str()) != INADDR_NONE || is_ipv6_address(host)) return {host};
    std::string name = HostPart(host);
    if (name.find(':') != name.npos) return {};
    address_list found = LookUp(name);
    std::erase(found, "255.255.255.255");
    return interleave_families(found);
}

address_list interleave_families(const address_list& addresses)
{
    address_list six, four, both;
    for (const std::string& a : addresses) (a.find(':') != a.npos ? six : four).push_back(a);
    // Runs to the longer list's length, so leftovers of one family follow in order: six {a, b} and
    // four {x, y, z} give a, x, b, y, z.
    for (size_t i = 0; i < std::max(six.size(), four.size()); ++i) {
        if (i < six.size()) both.push_back(six[i]);
        if (i < four.size()) both.push_back(four[i]);
    }
    return both;
}

int sleep_on(std::vector<pollfd>& watch, const std::vector<int>& also, int ms)
{
    size_t own = watch.size();
    for (int fd : also) watch.push_back({fd, POLLIN, 0});
    int ready = poll(watch.data(), nfds_t(watch.size()), ms);
    watch.resize(own);
    return ready < 0 && errno == EINTR ? 0 : ready;
}

int resolve_unless(const std::string& host, const give_up_check& give_up,
                   address_list& addresses)
{
    auto lookup = std::make_shared<Lookup>();
    std::thread worker;
    if (lookup->done_fd < 0 || !StartThread(worker, [lookup, host] {
            address_list found = resolve(host);
            {
                std::lock_guard<std::mutex> hold(lookup->lock);
                lookup->addresses = std::move(found);
                lookup->done = true;
            }
            uint64_t one = 1;
            (void)!write(lookup->done_fd, &one, sizeof one);
        }))
        return no_thread;
    worker.detach();
    for (std::vector<pollfd> watch;;) {
        watch = {{lookup->done_fd, POLLIN, 0}};
        sleep_on(watch, give_up.wake_on, -1);
        if (watch[0].revents != 0 || give_up()) break;
    }
    std::lock_guard<std::mutex> hold(lookup->lock);
    if (!lookup->done) return gave_up;
    addresses = lookup->addresses;
    return addresses.empty() ? 2 : 0;
}

}  // namespace chi
