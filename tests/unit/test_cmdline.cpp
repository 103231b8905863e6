/*
 * Feeds argument lists to ApplyArguments and checks what they leave in a Session: the locator, and
 * the proxy's host, port and credentials. The Apply helpers turn a list of strings into the
 * writable argv such a call needs. Where the usage text may be printed, Term is pointed at a
 * MemoryScreen first, so the text can be read back from its cells. Switches that end the program
 * are run as death tests, since the exit would otherwise take the test program with it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "term/memory_screen.h"
#include "shell/cmdline.h"

namespace {

// Runs ApplyArguments on "tmarten" followed by args.
void Apply(Session& session, std::vector<std::string> args)
{
    // The program's name fills slot 0, so the first tested argument is argv[1].
    args.insert(args.begin(), "tmarten");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // The closing null of a real argument list; the count passed on is that of args and leaves it
    // out.
    argv.push_back(nullptr);
    ApplyArguments(session, int(args.size()), argv.data());
}

void Apply(std::vector<std::string> args)
{
    // The session is dropped: this form serves the tests that look only at the exit code or the
    // screen.
    Session session;
    Apply(session, std::move(args));
}

}  // namespace

TEST(CommandLine, SetsLocatorAndProxy)
{
    // The last locator wins. Reading stops at an empty argument and after the tenth, so "a", "b",
    // "", "c" gives "b". A lone "-" and "-?" are locators, while unknown switches with two dashes
    // are passed over. Ports are rounded: 99.5 gives 100, and -0.4 gives 0, which with a host
    // falls back to 8080.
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
        // A port in the proxy's address counts unless --proxyport= gives one.
        {{"--proxy=127.0.0.1:7099"}, "", "127.0.0.1", 7099, ""},
        {{"--proxy=HTTP://p:7099/"}, "", "p", 7099, ""},
        {{"--proxy=[::1]:7099"}, "", "::1", 7099, ""},
        {{"--proxy=http://[::1]:7099/"}, "", "::1", 7099, ""},
        {{"--proxy=p:7099", "--proxyport=3128"}, "", "p", 3128, ""},
        {{"--proxyport=3128", "--proxy=p:7099"}, "", "p", 3128, ""},
        {{"--proxy=p:7099", "--proxyport=abc"}, "", "p", 7099, ""},
        {{"--proxy=p:"}, "", "p", 8080, ""},
        {{"--proxy=p: 70.4 "}, "", "p", 70, ""},
        {{"--proxy=fe80::1:7099"}, "", "fe80::1:7099", 8080, ""},
        {{"--proxy=[]:7099"}, "", "[]", 7099, ""},
        {{"--proxy=p:7099", "--proxy=q"}, "", "q", 8080, ""},
    };
    for (auto& c : cases) {
        Session session;
        Apply(session, c.args);
        std::string trace;
        // Brackets make empty arguments and outer spaces visible in a failure message.
        for (auto& a : c.args) trace += "[" + a + "] ";
        SCOPED_TRACE(trace);
        EXPECT_EQ(session.CurrentURL, c.url);
        EXPECT_EQ(session.Proxy.host, c.host);
        EXPECT_EQ(session.Proxy.port, c.port);
        EXPECT_EQ(session.Proxy.auth, c.auth);
    }
}

TEST(CommandLineDeathTest, HelpSwitchesEndWithCodeZero)
{
    MemoryScreen screen(100, 30);
    Term = &screen;
    // The last list has its help switch as the tenth argument, the last one still read.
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
    // An exit here would end the whole test program, so reaching the check already shows that
    // there was none; blank cells at the start of row 1 show that no banner was printed.
    for (auto& args : ignored) {
        Apply(args);
        EXPECT_EQ(screen.text(1, 1, 12), std::string(12, ' ')) << args.back();
    }
}

TEST(CommandLineDeathTest, HelpAfterSavetoIsIgnored)
{
    MemoryScreen screen(100, 30);
    Term = &screen;
    // Code 1 rather than help's 0 tells which of the two arguments ended the program.
    EXPECT_EXIT(Apply({"--saveto=", "--help"}), ::testing::ExitedWithCode(1), "");
}

TEST(CommandLine, UsageTextLines)
{
    MemoryScreen screen(100, 30);
    Term = &screen;
    PrintUsage();
    // The usage text after its banner line, as the program tests expect it too.
    std::ifstream usage(TM_FIXTURES "/usage.txt");
    ASSERT_TRUE(usage.is_open());
    std::vector<std::string> lines = {
        "Tallowmarten v0.83 Copyright (C) 2026 The Tallowmarten developers"};
    for (std::string line; std::getline(usage, line);) lines.push_back(line);
    // The banner and 21 lines from the fixture.
    ASSERT_EQ(lines.size(), 22u);
    int row = 1;
    for (auto& line : lines) {
        std::string shown = screen.text(row++);
        // The row's padding is cut before comparing. On a blank row find_last_not_of gives npos,
        // and adding 1 wraps it to 0, so the row compares as an empty line.
        EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), line);
    }
    // After 22 lines from row 1 the cursor stands at the start of row 23, so the last line is
    // ended too.
    EXPECT_EQ(screen.row, 23);
    EXPECT_EQ(screen.col, 1);
}

// The password is copied, then overwritten where the argument list holds
// it, so other users cannot read it there.
TEST(CommandLine, TheProxyPasswordLeavesTheArgumentList)
{
    // What follows the first colon is starred byte for byte: "me:a:b" keeps "me:" and gets three
    // stars. Without a colon the whole value is starred.
    struct Case {
        std::string arg, auth, left;
    } cases[] = {
        {"--proxyauth=me:secret", "me:secret", "--proxyauth=me:******"},
        {"--PROXYAUTH=me:a:b", "me:a:b", "--PROXYAUTH=me:***"},
        {"--proxyauth=token", "token", "--proxyauth=*****"},
        {"--proxyauth=me:", "me:", "--proxyauth=me:"},
    };
    for (auto& c : cases) {
        // The list is built here and not by Apply, whose copy is gone once it returns: the
        // overwritten bytes must be read afterwards.
        std::vector<std::string> args = {"tmarten", "--proxy=p", c.arg, "h/1"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        Session session;
        ApplyArguments(session, int(args.size()), argv.data());
        EXPECT_EQ(session.Proxy.auth, c.auth);
        EXPECT_EQ(std::string(argv[2]), c.left);
        EXPECT_EQ(std::string(argv[3]), "h/1");
    }
    // Past the ten arguments read, or after an empty one, it is not used but
    // wiped all the same.
    std::vector<std::string> args(12, "h/1");
    args[0] = "tmarten", args[5] = "", args[11] = "--proxyauth=me:secret";
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    Session session;
    ApplyArguments(session, int(args.size()), argv.data());
    EXPECT_EQ(session.Proxy.auth, "");
    EXPECT_EQ(std::string(argv[11]), "--proxyauth=me:******");
}
