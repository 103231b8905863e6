#include "shell/cmdline.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "common/url.h"
#include "common/version.h"
#include "term/terminal.h"
#include "shell/batch.h"

namespace {

const std::string Banner =
    std::string(ProgramTitle) + " Copyright (C) 2026 The Tallowmarten developers";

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
    if (!StartsWithNoCase(arg, option)) return false;
    value = arg.substr(option.size());
    return true;
}

std::string ProxyHostOf(std::string_view value)
{
    value = TrimSpaces(value);
    if (StartsWithNoCase(value, "http://")) value.remove_prefix(7);
    if (!value.empty() && value.back() == '/') value.remove_suffix(1);
    if (value.size() > 2 && value.front() == '[' && value.back() == ']')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

void ApplyProxyOption(ProxySettings& proxy, std::string_view arg)
{
    std::string_view value;
    if (OptionValue(arg, "--proxy=", value)) proxy.host = ProxyHostOf(value);
    if (OptionValue(arg, "--proxyport=", value)) proxy.port = RoundedNumber(TrimSpaces(value));
    if (OptionValue(arg, "--proxyauth=", value)) proxy.auth = value;
}

// rest: the counted arguments behind arg, of which a --saveto= still takes
// the proxy options that the usage line shows after it.
void ApplyArgument(Session& session, std::string_view arg, char** rest, int left)
{
    std::string_view value;
    if (IsHelpSwitch(arg)) {
        PrintUsage();
        std::exit(0);
    }
    if (arg.substr(0, 2) != "--") session.CurrentURL = arg;
    ApplyProxyOption(session.Proxy, arg);
    if (OptionValue(arg, "--saveto=", value)) {
        for (int k = 0; k < left; ++k) ApplyProxyOption(session.Proxy, rest[k]);
        RunBatchDownload(session, std::string(value));
    }
}

}  // namespace

void PrintBanner() { WriteText(Banner, true); }

void PrintUsage()
{
    PrintBanner();
    for (const char* line : UsageLines) WriteText(line, true);
}

void ApplyArguments(Session& session, int argc, char** argv)
{
    int count = 0;
    while (count + 1 < argc && count < 10 && argv[count + 1][0] != '\0') ++count;
    for (int i = 1; i <= count; ++i) ApplyArgument(session, argv[i], argv + i + 1, count - i);
    if (!session.Proxy.host.empty() && session.Proxy.port == 0) session.Proxy.port = 8080;
}
