// The HTTP CONNECT tunnel through a proxy, with Basic credentials.
#pragma once
#include <string>

#include "net/receive.h"

// True with the tunnel open; false when the proxy went silent or the user
// pressed Escape (transfer.interrupted). A refusal ends the program, and so
// does a reply that is no whole acceptance: a status line other than
// "HTTP/1.x 200", a header cut off by a close or longer than 64 KiB.
bool OpenProxyTunnel(Transfer& transfer, const std::string& host, int port);
std::string Base64Encode(const std::string& text);
