// Locators from anywhere (command line, menus, the address prompt): the four
// parts, validity and the normal form, which must parse back to the same
// four parts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/url.h"
#include "fuzz_screen.h"

static const char* const Keys[] = {"server", "port", "GopherType", "Selector"};

// A port is written back with 16 significant digits, one more than a double
// always keeps through text: read again, it may differ in the last digit.
static bool SamePort(const std::string& a, const std::string& b)
{
    double x = LeadingNumber(a), y = LeadingNumber(b);
    return std::fabs(x - y) <= 1e-15 * std::fabs(y);
}

static bool SameParts(const std::string& locator, const std::string (&parts)[4])
{
    for (int k = 0; k < 4; ++k)
        if (k != 1 && GetUrlPart(locator, Keys[k]) != parts[k]) return false;
    return SamePort(GetUrlPart(locator, "port"), parts[1]);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string locator(reinterpret_cast<const char*>(data), size);
    std::string parts[4];
    for (int k = 0; k < 4; ++k) parts[k] = GetUrlPart(locator, Keys[k]);
    Require(GetUrlPart(locator, " gophertype ") == parts[2], "keys are trimmed, any case");
    Require(GetUrlPart(locator, locator).empty() || EqualsNoCase(TrimSpaces(locator), "server") ||
                EqualsNoCase(TrimSpaces(locator), "port") ||
                EqualsNoCase(TrimSpaces(locator), "gophertype") ||
                EqualsNoCase(TrimSpaces(locator), "selector"),
            "an unknown key gives the empty text");
    Require(parts[2].size() == 1, "the type is one character");
    Require(!parts[1].empty(), "the port always has a value");
    int port = RoundedNumber(parts[1]);
    Require(IsValidUrl(locator) == (!parts[0].empty() && port >= 1 && port <= 65535),
            "valid exactly with a server and a TCP port");
    IsNonGopherLink(locator);
    // A server that begins with a space (after the scheme prefix) loses that
    // space when its normal form is trimmed again: the one known exception.
    if (!IsValidUrl(locator) || parts[0][0] == ' ') return 0;
    std::string normal = NormalizeUrl(locator);
    Require(IsValidUrl(normal), "the normal form is valid");
    Require(SameParts(normal, parts), "the normal form keeps the four parts");
    Require(SameParts(NormalizeUrl(normal), parts), "the normal form is its own normal form");
    return 0;
}
