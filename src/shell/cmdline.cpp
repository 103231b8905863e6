#include "shell/cmdline.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/url.h"
#include "term/terminal.h"
#include "shell/banner.h"
#include "shell/batch.h"
#include "shell/navigation.h"

namespace {

const char* const UsageLines[] = {
    "",
    "Tallowmarten is a simple console-based gopher client. If you don't know what",
    "gopher is, then this software will be probably useless to you.",
    "",
    "Usage:",
    "tmarten [url [--saveto=file]] [--proxy=proxyaddr [--proxyport=xx] [--proxyauth=login:pass]]",
    "",
    "If you call TMarten without any parameter, then it will simply open its browsing",
    "window, and let you enter any URL of your choice. If called with a URL",
    "parameter, it will start and immediately open the specified URL (if possible).",
    "If you add the \"--saveto=\" parameter, then TMarten will load the given URL, dump",
    "its content to the specified file, and quit.",
    "",
    "Some examples:",
    "tmarten gopher://gopher.floodgap.com",
    "tmarten gopher://a-gopher-url/to/a/file --saveto=myfile.txt",
    "tmarten --proxy=proxy.example.com --proxyport=8080 --proxyauth=login:password",
    "",
    "Tallowmarten is free software, released under the MIT license;",
    "it comes with ABSOLUTELY NO WARRANTY. See the LICENSE file for details.",
    "",
};

bool IsHelpSwitch(std::string_view arg)
{
    return arg == "/?" || EqualsNoCase(arg, "/h") || EqualsNoCase(arg, "-h") ||
           EqualsNoCase(arg, "-help") || EqualsNoCase(arg, "--help");
}

// The rest of arg after an option name such as "--proxy=", matched in any
// case; false when arg is not that option.
bool OptionValue(std::string_view arg, std::string_view option, std::string_view& value)
{
    // On a mismatch value is left untouched; on a match it is a view into arg and may be empty.
    if (!StartsWithNoCase(arg, option)) return false;
    value = arg.substr(option.size());
    return true;
}

// The port written after the proxy's host ("host:3128", "[::1]:3128"),
// taken out of value; 0 when none is written. An IPv6 address without
// brackets holds more than one colon and is all host.
int TakeAddressPort(std::string_view& value)
{
    size_t colon = value.rfind(':');
    if (colon == value.npos) return 0;
    bool after_brackets = value.front() == '[' && colon > 0 && value[colon - 1] == ']';
    if (!after_brackets && value.find(':') != colon) return 0;
    int port = RoundedNumber(TrimSpaces(value.substr(colon + 1)));
    value = value.substr(0, colon);
    return port;
}

// value: what follows "--proxy=". address_port: the port written in it.
std::string ProxyHostOf(std::string_view value, int& address_port)
{
    value = TrimSpaces(value);
    if (StartsWithNoCase(value, "http://")) value.remove_prefix(7);
    if (!value.empty() && value.back() == '/') value.remove_suffix(1);
    address_port = TakeAddressPort(value);
    if (value.size() > 2 && value.front() == '[' && value.back() == ']')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// The password of "login:password" (all of it without a colon) is
// overwritten where it stands in the argument list, once copied, so that
// other users cannot read it there (ps, /proc/PID/cmdline).
void WipePassword(char* value)
{
    char* secret = std::strchr(value, ':');
    for (char* c = secret ? secret + 1 : value; *c != '\0'; ++c) *c = '*';
}

// The proxy options met so far. address_port: the port of --proxy=, taken
// when --proxyport= gives none.
struct ProxyOptions {
    ProxySettings& proxy;
    int address_port = 0;
};

void ApplyProxyOption(ProxyOptions& options, char* arg)
{
    std::string_view value;
    ProxySettings& proxy = options.proxy;
    if (OptionValue(arg, "--proxy=", value)) proxy.host = ProxyHostOf(value, options.address_port);
    if (OptionValue(arg, "--proxyport=", value)) proxy.port = RoundedNumber(TrimSpaces(value));
    if (OptionValue(arg, "--proxyauth=", value)) {
        proxy.auth = value;
        WipePassword(arg + (value.data() - arg));
    }
}

// Once the options are read: the proxy's port when --proxyport= gave none.
void SettleProxyPort(const ProxyOptions& options)
{
    ProxySettings& proxy = options.proxy;
    if (proxy.host.empty() || proxy.port != 0) return;
    proxy.port = options.address_port != 0 ? options.address_port : 8080;
}

// rest: the counted arguments behind arg, of which a --saveto= still takes
// the proxy options that the usage line shows after it.
void ApplyArgument(Session& session, ProxyOptions& options, char* arg, char** rest, int left)
{
    std::string_view value;
    if (IsHelpSwitch(arg)) {
        PrintBanner();
        PrintUsage();
        std::exit(0);
    }
    if (std::string_view(arg).substr(0, 2) != "--") session.CurrentURL = arg;
    ApplyProxyOption(options, arg);
    if (OptionValue(arg, "--saveto=", value)) {
        for (int k = 0; k < left; ++k) ApplyProxyOption(options, rest[k]);
        SettleProxyPort(options);
        RunBatchDownload(session, std::string(value));
    }
}

}  // namespace

void PrintUsage()
{
    PrintBanner();
    for (const char* line : UsageLines) WriteText(line, true);
}

void ApplyArguments(Session& session, int argc, char** argv)
{
    int count = 0;
    while (count + 1 < argc && count < 10 && argv[count + 1][0] != '\0') ++count;
    // A password past the arguments read is not used, and not left readable.
    for (int i = count + 1; i < argc; ++i) {
        std::string_view value;
        if (OptionValue(argv[i], "--proxyauth=", value))
            WipePassword(argv[i] + (value.data() - argv[i]));
    }
    ProxyOptions options{session.Proxy};
    for (int i = 1; i <= count; ++i)
        ApplyArgument(session, options, argv[i], argv + i + 1, count - i);
    SettleProxyPort(options);
}

// A mode the standard descriptors cannot carry: why, before anything is drawn.
[[noreturn]] static void Refuse(const char* reason)
{
    std::fprintf(stderr, "tmarten: %s\n", reason);
    std::exit(1);
}

void RunMode(Session& session)
{
    if (!isatty(1)) {
        if (session.CurrentURL.empty())
            Refuse("standard output is not a terminal: give a locator to write its resource there");
        RunBatchDownload(session, "-");
    }
    if (!isatty(0)) Refuse("standard input is not a terminal: the window needs a keyboard");
    RunInteractive(session);
}
