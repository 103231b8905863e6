/*
 * Splits gopher locators into server, port, type and selector, and writes them back in one normal
 * form. GetUrlPart, IsValidUrl and NormalizeUrl keep nothing between calls: they split the text
 * again with SplitUrl, which reads from left to right and lets ReadServer say where the server
 * ends. A port passes through LeadingNumber, where NumberLength decides how much of the text
 * counts as a number.
 */
#include "common/url.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/text.h"

namespace {

struct UrlParts {
    std::string server, port, type, selector;
};

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipDigits(std::string_view text, size_t i)
{
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i;
}

// Length of the decimal number at the start of text: sign, digits, fraction,
// exponent; 0 when there is none.
size_t NumberLength(std::string_view text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = SkipDigits(text, i);
    bool any = digits > i;
    i = digits;
    if (i < text.size() && text[i] == '.') {
        size_t fraction = SkipDigits(text, i + 1);
        any = any || fraction > i + 1;
        // A point belongs to the number only beside a digit: "5." and ".5" both have length 2, "."
        // has none.
        if (any) i = fraction;
    }
    if (!any) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        size_t exponent = SkipDigits(text, j);
        // An exponent without digits is left out, so "7e+" has length 1 and reads as 7.
        if (exponent > j) i = exponent;
    }
    return i;
}

// The decimal text of a number: at most 16 significant digits, no trailing
// point.
std::string NumberText(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.16g", value);
    return text;
}

std::string PortText(std::string_view port)
{
    double value = LeadingNumber(port);
    // A port that is empty, not a number or 0 becomes 70, and "070" becomes "70"; a fraction
    // stays, as in "70.5".
    return value == 0 ? "70" : NumberText(value);
}

// Where the server ends: a name runs to the first ":" or "/"; an address
// in brackets, closed before any "/", must be followed by one of them or by
// nothing. npos: brackets that make the locator invalid.
size_t ReadServer(std::string_view locator, std::string& server)
{
    size_t end = 0;
    std::string_view name;
    if (locator.empty() || locator[0] != '[') {
        end = std::min(locator.find_first_of(":/"), locator.size());
        name = locator.substr(0, end);
    } else {
        end = locator.find_first_of("]/");
        // Refused here: brackets with no "]" before the first "/", and the empty pair "[]", where
        // end is 1.
        if (end == locator.npos || locator[end] != ']' || end == 1) return locator.npos;
        name = locator.substr(1, end - 1);
        if (++end < locator.size() && locator[end] != ':' && locator[end] != '/')
            return locator.npos;
    }
    for (char c : name) server += LowerCase(c);
    return end;
}

UrlParts SplitUrl(std::string_view locator)
{
    locator = TrimSpaces(locator);
    if (StartsWithNoCase(locator, "gopher://")) locator.remove_prefix(9);
    UrlParts parts;
    size_t i = ReadServer(locator, parts.server);
    if (i == locator.npos) {
        parts.server.clear();
        // With i at the end the steps below find nothing, which leaves port 70, type 1 and the
        // empty server that IsValidUrl rejects.
        i = locator.size();
    }
    if (i < locator.size() && locator[i] == ':') {
        size_t slash = locator.find('/', i + 1);
        if (slash == locator.npos) slash = locator.size();
        parts.port = locator.substr(i + 1, slash - i - 1);
        i = slash;
    }
    // Here i is at the "/" or at the end. In "h:7070/0/x" the type is "0" and the selector "/x";
    // after a lone "/" the type falls back to 1.
    if (i + 1 < locator.size()) {
        parts.type = locator[i + 1];
        parts.selector = locator.substr(i + 2);
    }
    if (parts.type.empty()) parts.type = "1";
    parts.port = PortText(parts.port);
    return parts;
}

}  // namespace

std::string_view TrimSpaces(std::string_view text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == text.npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerCase(text[i]) != LowerCase(prefix[i])) return false;
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

double LeadingNumber(std::string_view text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == text.npos) return 0;
    text.remove_prefix(first);
    // Only the measured prefix reaches strtod, which would also accept hexadecimal, "inf" and
    // "nan": "0x10" is cut to "0".
    std::string number(text.substr(0, NumberLength(text)));
    if (number.empty()) return 0;
    double value = std::strtod(number.c_str(), nullptr);
    // A number too large for a double stays a finite, writable value.
    if (std::isinf(value)) value = std::copysign(DBL_MAX, value);
    return value;
}

int RoundedNumber(std::string_view text)
{
    double value = std::round(LeadingNumber(text));
    // The limits are tested before the cast, because converting a double outside int's range is
    // undefined.
    if (value <= INT_MIN) return INT_MIN;
    if (value >= INT_MAX) return INT_MAX;
    return int(value);
}

std::string GetUrlPart(std::string_view locator, std::string_view key)
{
    std::string name;
    for (char c : TrimSpaces(key)) name += UpperCase(c);
    if (name != "SERVER" && name != "PORT" && name != "GOPHERTYPE" && name != "SELECTOR")
        return "";
    UrlParts parts = SplitUrl(locator);
    if (name == "SERVER") return parts.server;
    if (name == "PORT") return parts.port;
    if (name == "GOPHERTYPE") return parts.type;
    return parts.selector;
}

// A port that no TCP port can be makes a locator that can never be reached.
bool IsValidUrl(std::string_view locator)
{
    UrlParts parts = SplitUrl(locator);
    // Rounding comes before the range test: "65535.4" passes as 65535, "65535.5" becomes 65536 and
    // fails.
    int port = RoundedNumber(parts.port);
    return !parts.server.empty() && port >= 1 && port <= 65535;
}

std::string NormalizeUrl(std::string_view locator)
{
    UrlParts parts = SplitUrl(locator);
    std::string normal = LocatorHost(parts.server);
    if (LeadingNumber(parts.port) != 70) normal += ":" + parts.port;
    return normal + "/" + parts.type + parts.selector;
}

std::string LocatorHost(std::string_view host)
{
    // The first bracket after the opening one must be the last character: "[::1]" passes, while
    // "[a][b]" does not and gets an outer pair.
    bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']' &&
                     host.find_first_of("[]", 1) == host.size() - 1;
    if (bracketed || (host.find(':') == host.npos && (host.empty() || host[0] != '[')))
        return std::string(host);
    return "[" + std::string(host) + "]";
}

bool IsNonGopherLink(std::string_view locator)
{
    // The type character is already split off, so "h/hURL:x" is tested as "URL:x".
    std::string selector = GetUrlPart(locator, "selector");
    return StartsWithNoCase(selector, "url:") || StartsWithNoCase(selector, "/url:");
}
