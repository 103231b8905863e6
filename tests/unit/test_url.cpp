/*
 * Pins down how a locator is taken apart and written back. GetUrlPart gives the server, port, type
 * or selector, IsValidUrl judges the server and port, and NormalizeUrl writes a plain form that
 * must read back as itself. IsNonGopherLink looks at the start of the selector, and LeadingNumber
 * and RoundedNumber are checked on the kinds of number a port may hold. The tests run tables of
 * inputs with their expected results, and the SurvivesAnyInput test feeds very long and arbitrary
 * bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/url.h"

TEST(Locator, SplitsValidatesAndNormalises)
{
    // The host ends at the first colon or slash and the port at the next one, so host:70:71/1 has
    // port 70 and the 71 is skipped. An empty, zero or non-numeric port means 70, which the normal
    // form leaves out. Inside brackets colons belong to the host, but other text after the closing
    // bracket, as in [::1]x/1, leaves no server at all. The host is lowercased, while the selector
    // keeps its case.
    struct Case {
        std::string locator, server, port, type, selector;
        bool valid;
        std::string normal;
    } cases[] = {
        {"gopher://SomeHost", "somehost", "70", "1", "", true, "somehost/1"},
        {"GOPHER://host/0/a", "host", "70", "0", "/a", true, "host/0/a"},
        {"gopher://host/0/a", "host", "70", "0", "/a", true, "host/0/a"},
        {"gopher:/x", "gopher", "70", "x", "", true, "gopher/x"},
        {"gopher://gopher://h", "gopher", "70", "/", "h", true, "gopher//h"},
        {"somehost:7070/0/readme.txt", "somehost", "7070", "0", "/readme.txt", true,
         "somehost:7070/0/readme.txt"},
        {"somehost:070/1/", "somehost", "70", "1", "/", true, "somehost/1/"},
        {"h:0", "h", "70", "1", "", true, "h/1"},
        {"h:abc/0x", "h", "70", "0", "x", true, "h/0x"},
        {"h:/1", "h", "70", "1", "", true, "h/1"},
        {"host:70:71/1", "host", "70", "1", "", true, "host/1"},
        {"h: 1e3/1", "h", "1000", "1", "", true, "h:1000/1"},
        {"h:+71.0/1", "h", "71", "1", "", true, "h:71/1"},
        {"h:7.5/1", "h", "7.5", "1", "", true, "h:7.5/1"},
        {"h:-7/1", "h", "-7", "1", "", false, "h:-7/1"},
        {"h:70.000001e0", "h", "70.000001", "1", "", true, "h:70.000001/1"},
        {"h:12345678901234567890", "h", "1.234567890123457e+19", "1", "", false,
         "h:1.234567890123457e+19/1"},
        {"host/", "host", "70", "1", "", true, "host/1"},
        {"host", "host", "70", "1", "", true, "host/1"},
        {"host//x", "host", "70", "/", "x", true, "host//x"},
        {"host/10", "host", "70", "1", "0", true, "host/10"},
        {"h/::x", "h", "70", ":", ":x", true, "h/::x"},
        {"Host/0/Read Me.TXT", "host", "70", "0", "/Read Me.TXT", true, "host/0/Read Me.TXT"},
        {"  my host:71/0 a b  ", "my host", "71", "0", " a b", true, "my host:71/0 a b"},
        {"gopher://", "", "70", "1", "", false, "/1"},
        {":70/1/x", "", "70", "1", "/x", false, "/1/x"},
        {"", "", "70", "1", "", false, "/1"},
        {"     ", "", "70", "1", "", false, "/1"},
        {"localhost", "localhost", "70", "1", "", true, "localhost/1"},
        {"[2001:DB8::1]:7070/1/x", "2001:db8::1", "7070", "1", "/x", true,
         "[2001:db8::1]:7070/1/x"},
        {"gopher://[::1]/0/a", "::1", "70", "0", "/a", true, "[::1]/0/a"},
        {"  gopher://[::1]:70/1  ", "::1", "70", "1", "", true, "[::1]/1"},
        {"[::1]", "::1", "70", "1", "", true, "[::1]/1"},
        {"[::1]:", "::1", "70", "1", "", true, "[::1]/1"},
        {"[::1]:7070:8//x", "::1", "7070", "/", "x", true, "[::1]:7070//x"},
        {"[fe80::1%lo]/1", "fe80::1%lo", "70", "1", "", true, "[fe80::1%lo]/1"},
        {"[127.0.0.1]:71/0x", "127.0.0.1", "71", "0", "x", true, "127.0.0.1:71/0x"},
        {"host]:71/1", "host]", "71", "1", "", true, "host]:71/1"},
        {"[[a]/1", "[a", "70", "1", "", true, "[[a]/1"},
        {"[::1", "", "70", "1", "", false, "/1"},
        {"[::1/0/x]", "", "70", "1", "", false, "/1"},
        {"[]/1", "", "70", "1", "", false, "/1"},
        {"[]", "", "70", "1", "", false, "/1"},
        {"[::1]x/1", "", "70", "1", "", false, "/1"},
        {"[::1]]", "", "70", "1", "", false, "/1"},
        {"::1/1", "", "70", "1", "", false, "/1"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.locator);
        EXPECT_EQ(GetUrlPart(c.locator, "server"), c.server);
        EXPECT_EQ(GetUrlPart(c.locator, "port"), c.port);
        EXPECT_EQ(GetUrlPart(c.locator, "GopherType"), c.type);
        EXPECT_EQ(GetUrlPart(c.locator, "Selector"), c.selector);
        EXPECT_EQ(IsValidUrl(c.locator), c.valid);
        EXPECT_EQ(NormalizeUrl(c.locator), c.normal);
        // Normalising a second time must change nothing.
        if (c.valid) {
            EXPECT_EQ(NormalizeUrl(c.normal), c.normal);
        }
    }
}

// A port names a TCP port once rounded; outside 1 to 65535 it names none.
TEST(Locator, APortOutsideTheRangeOfTcpPortsIsInvalid)
{
    // Rounding comes before the range check: 0.5 becomes 1 and passes, 0.4 becomes 0 and fails,
    // 65535.5 becomes 65536 and fails. A plain 0 still passes because it stands for the default
    // port.
    struct Case {
        std::string port;
        bool valid;
    } cases[] = {
        {"1", true},       {"65535", true},  {"1e3", true},     {"0.5", true},
        {"65535.4", true}, {"0", true},      {"", true},        {"abc", true},
        {"0.4", false},    {"-1", false},    {"65535.5", false}, {"65536", false},
        {"70000", false},  {"99999", false}, {"1e999", false},  {"-0.6", false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(IsValidUrl("h:" + c.port + "/1"), c.valid) << c.port;
        EXPECT_EQ(IsValidUrl("[::1]:" + c.port), c.valid) << c.port;
    }
}

// One pair of brackets around an address, never two, however the host was
// written; the locator made with it reads back the server inside them.
TEST(Locator, HostsAreWrittenInOnePairOfBrackets)
{
    struct Case {
        std::string host, written, server;
    } cases[] = {
        {"host", "host", "host"},
        {"127.0.0.1", "127.0.0.1", "127.0.0.1"},
        {"::1", "[::1]", "::1"},
        {"[::1]", "[::1]", "::1"},
        {"fe80::1%eth0", "[fe80::1%eth0]", "fe80::1%eth0"},
        {"[fe80::1%eth0]", "[fe80::1%eth0]", "fe80::1%eth0"},
        {"[a", "[[a]", "[a"},
        {"[[::1]]", "[[[::1]]]", ""},
    };
    // Brackets are needed around a host with colons, or the first colon would end it. With [[::1]]
    // a third pair is added, and reading back gives no server because a bracket, not a colon or
    // slash, follows the first closing one.
    for (auto& c : cases) {
        EXPECT_EQ(LocatorHost(c.host), c.written) << c.host;
        EXPECT_EQ(GetUrlPart(c.written + ":7070/1", "server"), c.server) << c.host;
    }
}

TEST(Locator, PartKeysAreTrimmedAndCaseBlind)
{
    // The key must match as a whole once trimmed; an unknown one such as host gives an empty
    // string, not an error.
    struct Case {
        std::string key, part;
    } cases[] = {
        {"  gophertype ", "0"}, {"SELECTOR", "/s"}, {"selector", "/s"}, {"Server", "h"},
        {" PORT", "71"}, {"host", ""}, {"", ""}, {"type", ""}, {"server port", ""},
    };
    for (auto& c : cases) EXPECT_EQ(GetUrlPart("h:71/0/s", c.key), c.part) << c.key;
}

TEST(Locator, RecognisesLinksToOtherProtocols)
{
    // The selector must begin with url: in any case, after one slash at most. In h/url:x the u is
    // taken as the type, which leaves rl:x, so it does not count; a leading space or a directory
    // in front rules it out too.
    struct Case {
        std::string locator;
        bool other;
    } cases[] = {
        {"h/hURL:telnet:x", true}, {"h/1url:mailto:a", true}, {"h/1/URL:x", true},
        {"h/h/uRl:", true}, {"h/1/dir/url:x", false}, {"h/1URLs", false},
        {"h/1 url:x", false}, {"h/url:x", false}, {"", false},
    };
    for (auto& c : cases) EXPECT_EQ(IsNonGopherLink(c.locator), c.other) << c.locator;
}

TEST(Locator, ReadsLeadingNumbers)
{
    // Halves round away from zero: 2.5 gives 3 and -3.5 gives -4. Leading spaces are skipped but a
    // tab is not, and an exponent without digits is ignored, so 1e+ reads as 1. Values too large
    // stop at the limits of double, and rounded ones at the limits of int.
    struct Case {
        std::string text;
        double value;
        int rounded;
    } cases[] = {
        {"8080", 8080, 8080}, {"  42abc", 42, 42}, {"abc", 0, 0}, {"", 0, 0},
        {"-3.5", -3.5, -4}, {"2.5", 2.5, 3}, {".5", 0.5, 1}, {"5.", 5, 5},
        {".", 0, 0}, {"+", 0, 0}, {"1e", 1, 1}, {"1e+", 1, 1}, {"2E2x", 200, 200},
        {"1e-1", 0.1, 0}, {"\t5", 0, 0}, {"1e999", 1.7976931348623157e308, 2147483647},
        {"-1e999", -1.7976931348623157e308, -2147483647 - 1},
    };
    for (auto& c : cases) {
        EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
        EXPECT_EQ(RoundedNumber(c.text), c.rounded) << c.text;
    }
}

// Any bytes, any length: the parts are still found, and quickly enough that a
// locator of megabytes costs no more than reading it.
TEST(Locator, SurvivesAnyInput)
{
    std::string every;
    for (int c = 1; c < 256; ++c) every += char(c);
    const std::string huge(100 * 1024, 'a');
    const std::string inputs[] = {
        every, "h:" + every, "h/" + every, huge, "h:" + huge, "h/" + huge,
        "h:" + std::string(100 * 1024, '9'), std::string(100 * 1024, ':'),
        std::string(100 * 1024, '/'), std::string(100 * 1024, ' '),
        std::string(4 << 20, 'x') + ":1/1" + std::string(4 << 20, 'y'),
    };
    for (auto& in : inputs) {
        std::string normal = NormalizeUrl(in);
        // The normal form may be longer than its input, since 1 is filled in for a missing type,
        // but only by a small fixed amount.
        EXPECT_LE(normal.size(), in.size() + 30);
        if (IsValidUrl(in)) {
            EXPECT_EQ(NormalizeUrl(normal), normal);
        }
        // The result does not matter here; the call only has to return.
        IsNonGopherLink(in);
    }
    // The number stops at the greatest double, written with 16 significant digits, so 100 KiB of
    // nines shrink to 22 characters.
    EXPECT_EQ(GetUrlPart("h:" + std::string(100 * 1024, '9'), "port"), "1.797693134862316e+308");
}
