// The net room: the socket and its threads, the fetch, the proxy tunnel.
// It may include common only: it draws nothing, reads no key and ends
// nothing; what happened comes back as a FetchResult, and what it tells the
// user goes through the FetchWatch the shell hands it (outcome.h).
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

// The last resource fetched: bytes 1 to FileSize are FileBuffer.data()[0] to
// [FileSize - 1]; size() is the capacity, doubled when full; the bytes above
// FileSize are zero.
extern ByteArray FileBuffer;
extern int64_t FileSize;
// The most bytes FileBuffer takes of one resource.
constexpr int64_t ViewLimit = int64_t(1) << 30;

// Takes each piece of a resource as it arrives, in place of FileBuffer;
// false stops the transfer.
using ByteSink = std::function<bool(const char* bytes, size_t count)>;

struct HostCacheEntry {
    std::string name;
    std::vector<std::string> addresses;  // in the order they are tried
    double time = 0;
};
extern HostCacheEntry HostCache[20];  // most recently used first

// Into FileBuffer, or, with a sink, through it: FileBuffer is then left
// empty and memory does not grow with the resource. A host not found, or
// a connection whose threads could not start, leaves FileBuffer as it was.
FetchResult FetchResource(const std::string& host, int port, const std::string& selector,
                          const std::string& query, FetchWatch& watch, const ByteSink& sink = {});
// The addresses of name, in the order they are tried: 0 found; 2 nothing
// found; chi::gave_up when give_up said yes before the answer came;
// chi::no_thread when the lookup could not be started.
int ResolveHost(const std::string& name, std::vector<std::string>& addresses,
                const chi::give_up_check& give_up = {});
bool IsIPv4Address(const std::string& text);
