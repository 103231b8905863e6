// Gopher locators: [gopher://]server[:port][/[type[selector]]], kept as text.
#pragma once
#include <string>
#include <string_view>

// The part named by key ("server", "port", "GopherType", "Selector"; trimmed,
// any case); any other key gives "".
std::string GetUrlPart(std::string_view locator, std::string_view key);
bool IsValidUrl(std::string_view locator);
std::string NormalizeUrl(std::string_view locator);
// A menu link to another protocol: the selector starts with "url:" or "/url:".
bool IsNonGopherLink(std::string_view locator);

// The value of the longest decimal number that text begins with (leading
// spaces skipped), 0 when it begins with none.
double LeadingNumber(std::string_view text);
// That value rounded to the nearest integer, kept within int's range.
int RoundedNumber(std::string_view text);
