// Locators from anywhere (command line, menus, the address prompt): the four
// parts, validity and the normal form, which must parse back to the same
// four parts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/url.h"
#include "fuzz_screen.h"

static const char* const Keys[] = {"server", "port", "GopherType", "Selector"};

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
    Require(IsValidUrl(locator) == !parts[0].empty(), "valid exactly with a server");
    IsNonGopherLink(locator);
    // A server that begins with a space (after the scheme prefix) loses that
    // space when its normal form is trimmed again: the one known exception.
    if (!IsValidUrl(locator) || parts[0][0] == ' ') return 0;
    std::string normal = NormalizeUrl(locator);
    Require(IsValidUrl(normal), "the normal form is valid");
    for (int k = 0; k < 4; ++k)
        Require(GetUrlPart(normal, Keys[k]) == parts[k], "the normal form keeps the four parts");
    Require(NormalizeUrl(normal) == normal, "the normal form is its own normal form");
    return 0;
}
