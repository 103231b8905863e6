// The HTTP CONNECT tunnel through a proxy, with Basic credentials.
#pragma once
#include <string>

#include "net/receive.h"

// True with the tunnel open; false when the proxy went silent or the user
// pressed Escape (transfer.interrupted). A refusal ends the program.
bool OpenProxyTunnel(Transfer& transfer, const std::string& host, int port);
std::string Base64Encode(const std::string& text);
