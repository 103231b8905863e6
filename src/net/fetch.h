// Fetching one gopher resource into memory, with its progress boxes and the
// host name cache.
#pragma once
#include <cstdint>
#include <string>

#include "net/byte_array.h"

// The last resource fetched: bytes 1 to FileSize are FileBuffer.data()[0] to
// [FileSize - 1]; size() is the capacity, doubled when full; the bytes above
// FileSize are zero.
extern ByteArray FileBuffer;
extern int64_t FileSize;
// The last fetch ended early: a silent server or Escape.
extern bool FetchInterrupted;

struct HostCacheEntry {
    std::string name, address;
    double time = 0;
};
extern HostCacheEntry HostCache[20];  // most recently used first

void FetchResource(const std::string& host, int port, const std::string& selector,
                   const std::string& query);
std::string ResolveHost(const std::string& name);  // "!1" when not found
bool IsIPv4Address(const std::string& text);
std::string FormatIPv4(uint32_t address);
void ShowProgress(int64_t bytes);
