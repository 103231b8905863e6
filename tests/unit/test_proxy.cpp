#include "net/proxy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "loopback_peer.h"
#include "net/fetch.h"
#include "screen_test.h"
#include "shell/report.h"
#include "shell/session.h"

namespace {

const std::string PlainRequest =
    "CONNECT gopher.example:70 HTTP/1.0\r\nUser-agent: Tallowmarten v0.83\r\n\r\n";

// A proxy that reads the CONNECT request into request and answers reply.
LoopbackPeer* StartProxy(const std::string& reply, std::string* request = nullptr)
{
    return new LoopbackPeer([reply, request](int fd) {
        std::string got = ReadUntil(fd, "\r\n\r\n");
        if (request) *request = got;
        SendAll(fd, reply);
    });
}

FetchResult Tunnel(LoopbackPeer& proxy, const std::string& credentials = "")
{
    chi::socket connection;
    if (connection.connect_to({"127.0.0.1"}, proxy.port) != 0) return {FetchOutcome::Failed, "", 0};
    WindowReport window;
    Transfer transfer(connection, window);
    return OpenProxyTunnel(transfer, "gopher.example", 70, credentials);
}

bool TunnelThrough(LoopbackPeer& proxy, const std::string& credentials = "")
{
    return Tunnel(proxy, credentials).outcome == FetchOutcome::Done;
}

}  // namespace

TEST(Base64Encode, StandardAlphabetWithPadding)
{
    struct Case {
        std::string text, encoded;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"\xff\xfe\xfd", "//79"},
        {std::string("\0\0", 2), "AAA="},
        {"login:password", "bG9naW46cGFzc3dvcmQ="},
        {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
    };
    for (auto& c : cases) EXPECT_EQ(Base64Encode(c.text), c.encoded) << c.text;
}

TEST(Proxy, AcceptedTunnelEchoesTheHeaderLines)
{
    struct Case {
        std::string reply;
        std::vector<std::string> echoed;
    } cases[] = {
        {"HTTP/1.0 200 Connection established\r\n\r\n", {"& "}},
        {"HTTP/1.1 200 OK\r\nProxy-agent: test\r\nVia: x\r\n\r\n",
         {"& Proxy-agent: test", "& Via: x", "& "}},
        {"HTTP/1.1 200\nVia: bare line feeds\n\n", {"& Via: bare line feeds", "& "}},
    };
    for (auto& c : cases) {
        MemoryScreen& screen = UseScreen(80, 25);
        std::unique_ptr<LoopbackPeer> proxy(StartProxy(c.reply));
        EXPECT_TRUE(TunnelThrough(*proxy)) << c.reply;
        for (size_t i = 0; i < c.echoed.size(); ++i) {
            std::string row = screen.text(int(i) + 1, 1, int(c.echoed[i].size()) + 1);
            EXPECT_EQ(row, c.echoed[i] + " ") << c.reply;
        }
        EXPECT_EQ(screen.text(int(c.echoed.size()) + 1, 1, 2), "  ") << c.reply;
    }
}

TEST(Proxy, RequestLinesWithAndWithoutCredentials)
{
    UseScreen(80, 25);
    std::string request;
    std::unique_ptr<LoopbackPeer> proxy(StartProxy("HTTP/1.0 200 OK\r\n\r\n", &request));
    EXPECT_TRUE(TunnelThrough(*proxy));
    proxy.reset();
    EXPECT_EQ(request, PlainRequest);

    proxy.reset(StartProxy("HTTP/1.0 200 OK\r\n\r\n", &request));
    EXPECT_TRUE(TunnelThrough(*proxy, "login:password"));
    proxy.reset();
    EXPECT_EQ(request,
              "CONNECT gopher.example:70 HTTP/1.0\r\nUser-agent: Tallowmarten v0.83\r\n"
              "Proxy-authorization: Basic bG9naW46cGFzc3dvcmQ=\r\n\r\n");
}

TEST(Proxy, FetchSendsTheGopherRequestThroughTheTunnel)
{
    UseScreen(80, 25);
    Session session;
    std::string connect, gopher;
    {
        LoopbackPeer proxy([&](int fd) {
            connect = ReadUntil(fd, "\r\n\r\n");
            SendAll(fd, "HTTP/1.0 200 OK\r\n\r\nearly ");
            gopher = ReadUntil(fd, "\r\n");
            SendAll(fd, "late");
        });
        ProxySettings through{"127.0.0.1", proxy.port, ""};
        WindowReport window;
        FetchResource("gopher.example", 70, "/sel", "", through, window, session.intoPage());
    }
    EXPECT_EQ(connect, PlainRequest);
    EXPECT_EQ(gopher, "/sel\r\n");
    // Bytes after the proxy's header are the start of the resource.
    EXPECT_EQ(session.page(), "early late");
}

// The shell ends the program with the text of the refusal.
TEST(Proxy, EveryOtherAnswerIsARefusalWithTheStatusLine)
{
    struct Case {
        std::string reply, message;
    } cases[] = {
        {"HTTP/1.0 405 Method Not Allowed\r\n\r\n",
         "Network error: it seems that the proxy doesn't support the CONNECT method -> "
         "HTTP/1.0 405 Method Not Allowed"},
        {"HTTP/1.0 407 Proxy Authentication Required\r\n\r\n",
         "Network error: proxy requires authentication -> "
         "HTTP/1.0 407 Proxy Authentication Required"},
        {"HTTP/1.1 504 Gateway Timeout\r\n\r\n",
         "Network error: proxy could not contact remote server -> HTTP/1.1 504 Gateway Timeout"},
        {"HTTP/1.0 403 Forbidden\r\n\r\n",
         "Network error: proxy rejected request -> HTTP/1.0 403 Forbidden"},
        {"HTTP/1.0  200 OK\r\n\r\n", "Network error: proxy rejected request -> HTTP/1.0  200 OK"},
        {"HTTP/1.0 20\r\n", "Network error: proxy rejected request -> HTTP/1.0 20"},
        {"", "Network error: proxy rejected request -> "},
        {"HTTP/1.1 2000 nonsense\r\n\r\n",
         "Network error: proxy rejected request -> HTTP/1.1 2000 nonsense"},
        {"HTTP/2 200 OK\r\n\r\n", "Network error: proxy rejected request -> HTTP/2 200 OK"},
        {"HTTPS/1.0 200 OK\r\n\r\n",
         "Network error: proxy rejected request -> HTTPS/1.0 200 OK"},
        // An acceptance cut off before the blank line that ends it.
        {"HTTP/1.1 200 OK", "Network error: proxy rejected request -> HTTP/1.1 200 OK"},
        {"HTTP/1.1 200 OK\r\n", "Network error: proxy rejected request -> HTTP/1.1 200 OK"},
        {"HTTP/1.0 200 OK\r\nX-Cut: abc",
         "Network error: proxy rejected request -> HTTP/1.0 200 OK"},
        // A header past 64 KiB, and a status line that long, cut in the message.
        {"HTTP/1.0 200 OK\r\nX-Long: " + std::string(70000, 'y') + "\r\n\r\n",
         "Network error: proxy rejected request -> HTTP/1.0 200 OK"},
        {"HTTP/1.0 200 OK " + std::string(70000, 'z'),
         "Network error: proxy rejected request -> HTTP/1.0 200 OK " + std::string(184, 'z') +
             "..."},
    };
    for (auto& c : cases) {
        UseScreen(80, 25);
        std::unique_ptr<LoopbackPeer> proxy(StartProxy(c.reply));
        FetchResult refused = Tunnel(*proxy);
        EXPECT_EQ(refused.outcome, FetchOutcome::Refused) << c.reply;
        EXPECT_EQ(refused.text, c.message) << c.reply;
    }
}

TEST(Proxy, AnIPv6TargetIsNamedInBrackets)
{
    UseScreen(80, 25);
    struct Case {
        std::string host;
        int port;
        std::string target;
    } cases[] = {
        {"::1", 7070, "[::1]:7070"},
        {"2001:db8::1", 70, "[2001:db8::1]:70"},
        {"10.0.0.1", 70, "10.0.0.1:70"},
    };
    for (auto& c : cases) {
        std::string request;
        {
            std::unique_ptr<LoopbackPeer> proxy(StartProxy("HTTP/1.0 200 OK\r\n\r\n", &request));
            chi::socket connection;
            ASSERT_EQ(connection.connect_to({"127.0.0.1"}, proxy->port), 0);
            WindowReport window;
            Transfer transfer(connection, window);
            EXPECT_EQ(OpenProxyTunnel(transfer, c.host, c.port, "").outcome, FetchOutcome::Done);
        }
        EXPECT_EQ(request.substr(0, request.find("\r\n")), "CONNECT " + c.target + " HTTP/1.0");
    }
}
