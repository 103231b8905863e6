// The net room: the socket and its threads, the fetch, the proxy tunnel.
// It may include common only: it draws nothing, reads no key, ends nothing
// and reads no value of the run. Each fetch is given its proxy settings and
// where the bytes go; what happened comes back as a FetchResult, and what it
// tells the user goes through the FetchWatch the shell hands it (outcome.h).
//
// Fetching one gopher resource into memory, and the host name cache.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/byte_array.h"
#include "net/outcome.h"
#include "net/resolve.h"

// The proxy a fetch goes through, as the command line gave it.
struct ProxySettings {
    std::string host;  // empty: no proxy
    int port = 0;
    std::string auth;  // login:password, empty: no credentials
};

// The most bytes a page held whole takes of one resource.
constexpr int64_t ViewLimit = int64_t(1) << 30;

// Takes each piece of a resource as it arrives; false stops the transfer.
using ByteSink = std::function<bool(const char* bytes, size_t count)>;

// Where the bytes of a resource go: into a page held whole, made afresh
// for the fetch (bytes 1 to *size are bytes->data()[0] to [*size - 1]; its
// capacity doubles when full and the bytes above *size are zero), or, when
// sink is set, through the sink a piece at a time, so that memory does not
// grow with the resource.
struct FetchTarget {
    ByteArray* bytes = nullptr;
    int64_t* size = nullptr;
    ByteSink sink;
};

struct HostCacheEntry {
    std::string name;
    std::vector<std::string> addresses;  // in the order they are tried
    double time = 0;
};
extern HostCacheEntry HostCache[20];  // most recently used first

// Through the proxy when one is set. A host not found, a connection whose
// threads could not start, or Escape before the connection was made leaves
// the page of into as it was.
FetchResult FetchResource(const std::string& host, int port, const std::string& selector,
                          const std::string& query, const ProxySettings& proxy,
                          FetchWatch& watch, const FetchTarget& into);
// The addresses of name, in the order they are tried: 0 found; 2 nothing
// found; chi::gave_up when give_up said yes before the answer came;
// chi::no_thread when the lookup could not be started.
int ResolveHost(const std::string& name, std::vector<std::string>& addresses,
                const chi::give_up_check& give_up = {});
bool IsIPv4Address(const std::string& text);
