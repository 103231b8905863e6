// The HTTP CONNECT tunnel through a proxy, with Basic credentials.
#pragma once
#include <string>

#include "net/receive.h"

// Done with the tunnel open, each header line of the acceptance handed to
// the watch; Interrupted when the proxy went silent or the user pressed
// Escape; Refused, with the text the user reads, for any other answer and
// for a reply that is no whole acceptance: a status line other than
// "HTTP/1.x 200", a header cut off by a close or longer than 64 KiB.
// credentials: login:password for Basic, empty for none.
FetchResult OpenProxyTunnel(Transfer& transfer, const std::string& host, int port,
                            const std::string& credentials);
std::string Base64Encode(const std::string& text);
