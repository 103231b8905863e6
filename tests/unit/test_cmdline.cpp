#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/state.h"
#include "term/memory_screen.h"
#include "shell/cmdline.h"

namespace {

void ResetCommandLineState()
{
    CurrentURL = ProxyHost = ProxyAuth = "";
    ProxyPort = 0;
}

// Runs ApplyArguments on "tmarten" followed by args.
void Apply(std::vector<std::string> args)
{
    args.insert(args.begin(), "tmarten");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ApplyArguments(int(args.size()), argv.data());
}

}  // namespace

TEST(CommandLine, SetsLocatorAndProxy)
{
    struct Case {
        std::vector<std::string> args;
        std::string url, host;
        int port;
        std::string auth;
    } cases[] = {
        {{}, "", "", 0, ""},
        {{"gopher://Host/1"}, "gopher://Host/1", "", 0, ""},
        {{"first", "second"}, "second", "", 0, ""},
        {{"-?"}, "-?", "", 0, ""},
        {{"-"}, "-", "", 0, ""},
        {{"h", "--verbose", "--"}, "h", "", 0, ""},
        {{"a", "b", "", "c", "--proxy=p"}, "b", "", 0, ""},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, "10", "", 0, ""},
        {{"--PROXY=HTTP://myproxy/"}, "", "myproxy", 8080, ""},
        {{"--proxy=myproxy//"}, "", "myproxy/", 8080, ""},
        {{"--proxy=  http://p/  "}, "", "p", 8080, ""},
        {{"--proxy=p", "--proxyport=abc"}, "", "p", 8080, ""},
        {{"--proxyport= 3128 ", "--proxy=p"}, "", "p", 3128, ""},
        {{"--ProxyPort=99.5"}, "", "", 100, ""},
        {{"--proxy=p", "--proxyport=1e3"}, "", "p", 1000, ""},
        {{"--proxy=p", "--proxyport=-0.4"}, "", "p", 8080, ""},
        {{"--proxyauth= me:pw "}, "", "", 0, " me:pw "},
        {{"--PROXYAUTH=a:b", "--proxy=http://"}, "", "", 0, "a:b"},
        {{"--proxy=p", "--proxy="}, "", "", 0, ""},
        {{"--proxy=[::1]"}, "", "::1", 8080, ""},
        {{"--proxy=http://[::1]/"}, "", "::1", 8080, ""},
        {{"--proxy=::1"}, "", "::1", 8080, ""},
        {{"--proxy=[]"}, "", "[]", 8080, ""},
    };
    for (auto& c : cases) {
        ResetCommandLineState();
        Apply(c.args);
        std::string trace;
        for (auto& a : c.args) trace += "[" + a + "] ";
        SCOPED_TRACE(trace);
        EXPECT_EQ(CurrentURL, c.url);
        EXPECT_EQ(ProxyHost, c.host);
        EXPECT_EQ(ProxyPort, c.port);
        EXPECT_EQ(ProxyAuth, c.auth);
    }
}

TEST(CommandLineDeathTest, HelpSwitchesEndWithCodeZero)
{
    MemoryScreen screen(100, 30);
    Term = &screen;
    const std::vector<std::string> helps[] = {
        {"--help"}, {"h", "/H"}, {"-HELP"}, {"--Help"}, {"/?"}, {"-h"}, {"/h"},
        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "--help"},
    };
    for (auto& args : helps) EXPECT_EXIT(Apply(args), ::testing::ExitedWithCode(0), "") << args.back();
}

TEST(CommandLine, HelpBeyondTheCountedArgumentsIsIgnored)
{
    MemoryScreen screen(100, 30);
    Term = &screen;
    const std::vector<std::string> ignored[] = {
        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "--help"},
        {"a", "", "--help"},
        {"/??"}, {"--helpme"}, {"/H "},
    };
    for (auto& args : ignored) {
        ResetCommandLineState();
        Apply(args);
        EXPECT_EQ(screen.text(1, 1, 12), std::string(12, ' ')) << args.back();
    }
}

TEST(CommandLineDeathTest, HelpAfterSavetoIsIgnored)
{
    MemoryScreen screen(100, 30);
    Term = &screen;
    ResetCommandLineState();
    EXPECT_EXIT(Apply({"--saveto=", "--help"}), ::testing::ExitedWithCode(1), "");
}

TEST(CommandLine, UsageTextLines)
{
    MemoryScreen screen(100, 30);
    Term = &screen;
    PrintUsage();
    const std::string banner = "Tallowmarten v0.83 Copyright (C) 2026 The Tallowmarten developers";
    const std::string lines[] = {
        banner,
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
    int row = 1;
    for (auto& line : lines) {
        std::string shown = screen.text(row++);
        EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), line);
    }
    EXPECT_EQ(screen.row, 23);
    EXPECT_EQ(screen.col, 1);
}
