// The HTTP CONNECT tunnel through a proxy, with Basic credentials.
#pragma once
#include <string>

#include "net/socket.h"

// Returns with the tunnel open, or ends the program with the proxy's refusal.
void OpenProxyTunnel(chi::socket& connection, const std::string& host, int port);
std::string Base64Encode(const std::string& text);
