// The common room, at the ground: locators (here), the clock and its
// deadlines (clock.h), small text and thread helpers (text.h, thread.h),
// the program's name (version.h). It includes no other room, holds no value
// of the run, and every room may include it.
//
// Gopher locators: [gopher://]server[:port][/[type[selector]]], kept as text.
// The server is a name or an address, an IPv6 address in brackets:
// [::1]:7070/0/x.
#pragma once
#include <string>
#include <string_view>

// The part named by key ("server", "port", "GopherType", "Selector"; trimmed,
// any case); any other key gives "".
std::string GetUrlPart(std::string_view locator, std::string_view key);
// A server, and a port that rounds to one of 1 to 65535.
bool IsValidUrl(std::string_view locator);
std::string NormalizeUrl(std::string_view locator);
// A host as locators and CONNECT lines write it: an IPv6 address (it holds
// a ":"), or a host that begins with "[", in brackets; a host already in
// one pair of brackets (a menu's "[::1]") as it is, never in two.
std::string LocatorHost(std::string_view host);
// A menu link to another protocol: the selector starts with "url:" or "/url:".
bool IsNonGopherLink(std::string_view locator);

// The value of the longest decimal number that text begins with (leading
// spaces skipped), 0 when it begins with none.
double LeadingNumber(std::string_view text);
// That value rounded to the nearest integer, kept within int's range.
int RoundedNumber(std::string_view text);

// Text helpers of locators and options: spaces (byte 32) removed from both
// ends; ASCII letters compared without regard to case.
std::string_view TrimSpaces(std::string_view text);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EqualsNoCase(std::string_view a, std::string_view b);
