/*
 * Checks host lookup and its cache, the progress field and whole fetches against loopback peers
 * that answer from a handler. The Fetch fixture joins a memory screen, a session that receives the
 * page and a window that draws progress; a test runs FetchResource on them, then compares the
 * outcome, the page held and the cells shown. HostCache is shared by all tests, so the fixture
 * empties it before each one, and tests that need entries plant them by index. Tests about what
 * follows a fetch call RunPass instead and look at its decision. A sink can stand in for the page,
 * and a recording watch for the window.
 */
#include "net/fetch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "common/clock.h"
#include "loopback_peer.h"
#include "screen_test.h"
#include "shell/navigation.h"
#include "shell/report.h"
#include "shell/session.h"

namespace {

// A name the resolver refuses without asking a server: a label of 64 bytes.
const std::string UnresolvableName = std::string(64, 'x') + ".example";

using Addresses = std::vector<std::string>;

// HostCache outlives a test, so an entry left in it could answer a lookup in the next one. An
// emptied entry has an empty name, which a later test uses to tell that nothing was cached.
void ClearHostCache()
{
    for (auto& entry : HostCache) entry = {};
}

// The row and column where text is shown; false when it is nowhere.
bool FindText(const MemoryScreen& screen, const std::string& text, int& row, int& col)
{
    // The last start column tried is the one where the text still fits: 15 characters on 80
    // columns end the search at column 66. The text's bytes are counted as cells, so it must be
    // plain ASCII.
    for (row = 1; row <= screen.rows; ++row)
        for (col = 1; col + int(text.size()) - 1 <= screen.cols; ++col)
            if (screen.text(row, col, int(text.size())) == text) return true;
    // By now row is one past the last row, so a caller must not use the position after a false.
    return false;
}

// The text of the box line from prefix on, "" when none is shown.
std::string BoxLine(const MemoryScreen& screen, const std::string& prefix)
{
    int row, col;
    // The 28 cells are the 15 of "Downloading... " and the 13 of its field, which tests cut out
    // with substr(15, 13). When no box is shown that substr throws on the empty string, and the
    // test fails there.
    return FindText(screen, prefix, row, col) ? screen.text(row, col, 28) : "";
}

const ProxySettings NoProxy;

// Fetches into the page of a session, watched by the window.
class Fetch : public ::testing::Test {
protected:
    void SetUp() override { ClearHostCache(); }

    FetchResult FetchFrom(const std::string& host, int port, const std::string& selector = "/x",
                          const std::string& query = "")
    {
        return FetchResource(host, port, selector, query, NoProxy, window, session.intoPage());
    }
    // Fetches selector and query from a peer that answers reply, and gives
    // back the request the peer received.
    std::string FetchFromPeer(const std::string& reply, const std::string& selector = "/x",
                              const std::string& query = "")
    {
        // The peer's handler fills this by reference, so it is declared outside the block and
        // returned only after the peer has been destroyed.
        std::string request;
        {
            LoopbackPeer peer([&](int fd) {
                request = ReadUntil(fd, "\r\n");
                SendAll(fd, reply);
            });
            EXPECT_EQ(FetchFrom("127.0.0.1", peer.port, selector, query).outcome,
                      FetchOutcome::Done);
        }
        return request;
    }
    std::string Held() const { return std::string(session.page()); }
    // Covers the whole array beyond the page, not just the page's own bytes. size must not exceed
    // the array's length.
    bool ZeroAbove(int64_t size) const
    {
        const char* bytes = session.FileBuffer.data();
        return std::all_of(bytes + size, bytes + session.FileBuffer.size(),
                           [](char c) { return c == 0; });
    }

    // Members are built in this order, so the memory screen is in use before the session and the
    // window exist. Each test gets a new fixture and so a new session.
    MemoryScreen& screen = UseScreen(80, 25);
    Session session;
    WindowReport window;
};

}  // namespace

// The number of parts does not settle it: 10.20.3 counts as dotted while 1.2.3 does not, and dots
// at the end are accepted where a space is refused. The answer matters to a fetch because a dotted
// host skips the host cache.
TEST(IsIPv4Address, DottedFormRules)
{
    struct Case {
        const char* text;
        bool dotted;
    } cases[] = {
        {"1.2.3.4", true},       {"1.2.3.4.", true},     {"10.20.3", true},
        {"10.0.0.1", true},      {"255.255.255.255", true}, {"1..3.45", true},
        {"1.2.3", false},        {"256.1.1.1", false},   {"1.2.3.4.5", false},
        {"1.2.3.a", false},      {"localhost", false},   {"1.2.3.4 ", false},
        {"1234567890123", false}, {"1.2.3.4.....", true}, {"-1.2.3.4", false},
    };
    for (auto& c : cases) EXPECT_EQ(IsIPv4Address(c.text), c.dotted) << c.text;
}

TEST_F(Fetch, ProgressFieldIsThirteenCharacters)
{
    struct Case {
        int64_t bytes;
        std::string field;
    } cases[] = {
        {0, "[0 bytes]    "},
        {1024, "[1024 bytes] "},
        {1025, "[1.00 KiB]   "},
        {1048576, "[1024.00 KiB]"},
        {1048577, "[1.00 MiB]   "},
        {1073741825, "[1.00 GiB]   "},
        {1073741824, "[1024.00 MiB]"},
        {int64_t(5) << 30, "[5.00 GiB]   "},
    };
    for (auto& c : cases) {
        screen.clear();
        window.progress(c.bytes);
        int row, col;
        // Ends the test on a miss, since row and col would point at nothing for the comparison
        // below.
        ASSERT_TRUE(FindText(screen, "Downloading... ", row, col)) << c.bytes;
        EXPECT_TRUE(CellsAre(screen, row, col, "Downloading... " + c.field, BoxTextFg, BoxBg));
    }
}

TEST_F(Fetch, CachedNamesMatchInAnyCaseAndMoveToTheFront)
{
    double now = NowSeconds();
    // Each hit moves to the front and pushes the others down: a, b, c becomes c, a, b after the
    // first lookup and b, c, a after the second. The entry for b is 599 seconds old, one second
    // short of being stale.
    HostCache[0] = {"a.example", {"10.0.0.1"}, now};
    HostCache[1] = {"b.example", {"::2", "10.0.0.2"}, now - 599};
    HostCache[2] = {"c.example", {"10.0.0.3"}, now};
    Addresses found;
    EXPECT_EQ(ResolveHost("C.Example", found), 0);
    EXPECT_EQ(found, Addresses{"10.0.0.3"});
    EXPECT_EQ(ResolveHost("b.EXAMPLE", found), 0);
    EXPECT_EQ(found, (Addresses{"::2", "10.0.0.2"}));
    EXPECT_EQ(HostCache[0].name, "b.example");
    EXPECT_EQ(HostCache[1].name, "c.example");
    EXPECT_EQ(HostCache[2].name, "a.example");
    EXPECT_EQ(HostCache[0].time, now - 599);  // moving keeps the time
}

TEST_F(Fetch, StaleEntryIsLookedUpAgainAndKeptBelowTheNewOne)
{
    double now = NowSeconds();
    // At exactly 600 seconds an entry no longer counts. Its false address shows whether the answer
    // came from the cache or from a new lookup.
    HostCache[0] = {"localhost", {"10.9.9.9"}, now - 600};
    Addresses found;
    EXPECT_EQ(ResolveHost("LocalHost", found), 0);
    EXPECT_EQ(found, Addresses{"127.0.0.1"});
    EXPECT_EQ(HostCache[0].name, "localhost");
    EXPECT_EQ(HostCache[0].addresses, Addresses{"127.0.0.1"});
    // Exact equality holds only while the clock in use stands still during the lookup.
    EXPECT_EQ(HostCache[0].time, now);
    // The stale entry is not removed, only pushed down; the search meets the new one first.
    EXPECT_EQ(HostCache[1].addresses, Addresses{"10.9.9.9"});
}

TEST_F(Fetch, CacheHoldsTwentyAndFailuresAddNothing)
{
    for (int i = 0; i < 20; ++i)
        HostCache[i] = {"h" + std::to_string(i), {"10.0.0." + std::to_string(i)}, NowSeconds()};
    Addresses found;
    // Both failures return 2 and leave h0 in front, so a failed lookup neither adds an entry nor
    // moves one.
    EXPECT_EQ(ResolveHost(UnresolvableName, found), 2);
    EXPECT_EQ(ResolveHost("", found), 2);
    EXPECT_EQ(HostCache[0].name, "h0");
    EXPECT_EQ(ResolveHost("localhost", found), 0);
    EXPECT_EQ(HostCache[0].name, "localhost");
    EXPECT_EQ(HostCache[1].name, "h0");
    EXPECT_EQ(HostCache[19].name, "h18");  // h19 dropped
}

// The tab is sent only when there is a query, and an empty selector still sends the line end,
// which the peer waits for before it replies.
TEST_F(Fetch, RequestCarriesSelectorQueryAndLineEnd)
{
    struct Case {
        std::string selector, query, request;
    } cases[] = {
        {"/find", "a b", "/find\ta b\r\n"},
        {"/doc.txt", "", "/doc.txt\r\n"},
        {"", "", "\r\n"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(FetchFromPeer("reply", c.selector, c.query), c.request);
        EXPECT_EQ(Held(), "reply");
    }
}

TEST_F(Fetch, EmptyResponseLeavesAFreshArray)
{
    // Ten bytes are fetched first so that the empty reply has something to replace; leftovers from
    // them would show up in ZeroAbove(0).
    FetchFromPeer("1234567890");
    FetchFromPeer("");
    EXPECT_EQ(session.FileSize, 0);
    EXPECT_EQ(session.FileBuffer.size(), 1024u);
    EXPECT_TRUE(ZeroAbove(0));
    EXPECT_EQ(BoxLine(screen, "Downloading... ").substr(15, 13), "[0 bytes]    ");
}

TEST_F(Fetch, LargeResponseArrivesWholeWithZeroesAboveIt)
{
    std::string reply(3 * 1024 * 1024 + 17, '\0');
    // i * 7 alone repeats every 256 bytes, so neighbouring blocks would look alike. Adding i /
    // 4096 shifts the pattern from one 4096-byte block to the next, and a lost or swapped block
    // shows.
    for (size_t i = 0; i < reply.size(); ++i) reply[i] = char(i * 7 + i / 4096);
    FetchFromPeer(reply);
    // Must hold before the memcmp, which reads reply.size() bytes from the buffer.
    ASSERT_EQ(session.FileSize, int64_t(reply.size()));
    EXPECT_EQ(std::memcmp(session.FileBuffer.data(), reply.data(), reply.size()), 0);
    size_t capacity = session.FileBuffer.size();
    EXPECT_GE(capacity, reply.size());
    // A power of two has a single bit set, so clearing its lowest bit leaves zero. For this reply
    // of 3145745 bytes the smallest such size is 4194304.
    EXPECT_EQ(capacity & (capacity - 1), 0u) << "1024 doubled";
    EXPECT_TRUE(ZeroAbove(session.FileSize));
    EXPECT_EQ(BoxLine(screen, "Downloading... ").substr(15, 13), "[3.00 MiB]   ");

    // A short page after a long one: from byte 5 on there must be zeroes again, not the rest of
    // the earlier reply.
    FetchFromPeer("short");
    EXPECT_EQ(session.FileSize, 5);
    EXPECT_TRUE(ZeroAbove(session.FileSize));
}

TEST_F(Fetch, HostNamesGoThroughTheCacheDottedAddressesDoNot)
{
    FetchFromPeer("x");
    EXPECT_TRUE(HostCache[0].name.empty());
    LoopbackPeer peer([](int fd) {
        ReadUntil(fd, "\r\n");
        SendAll(fd, "y");
    });
    FetchFrom("LOCALHOST", peer.port, "/");
    EXPECT_EQ(HostCache[0].name, "localhost");
    EXPECT_EQ(Held(), "y");
}

TEST_F(Fetch, ANameWhoseFirstAddressHangsIsFetchedFromTheNext)
{
    LoopbackPeer peer([](int fd) {
        ReadUntil(fd, "\r\n");
        SendAll(fd, "from the second");
    });
    // Takes the peer's own port number on ::1, because both addresses of the name are tried with
    // the same port. The peer comes first since its port is needed here.
    HangingPort hanging("::1", peer.port);
    if (!hanging.held()) GTEST_SKIP() << "the port is taken on ::1";
    UseClock(nullptr);  // the stagger passes on the real clock, not the screen's
    // Stamped after the change of clock: an entry's age is measured on the clock in use, and a
    // time from the other one could make it look stale.
    HostCache[0] = {"two.example", {"::1", "127.0.0.1"}, NowSeconds()};
    EXPECT_EQ(FetchFrom("two.example", peer.port).outcome, FetchOutcome::Done);
    EXPECT_EQ(Held(), "from the second");
}

// The pass goes back, unrecorded, to the page before, which the next pass
// shows as held.
TEST_F(Fetch, UnresolvableHostKeepsThePreviousResource)
{
    FetchFromPeer("previous");
    // Removes the progress box of the first fetch, so what is found later was drawn by the pass.
    screen.clear();
    session.History = {"back/1"};
    session.CurrentURL = UnresolvableName + "/1/";
    double before = NowSeconds();
    PassDecision decided = RunPass(session, false);
    // BoxLine returns only 28 of the message's 30 characters, so this checks that the line is
    // there and not its full text.
    EXPECT_NE(BoxLine(screen, "ERROR: Failed to resolve host!"), "");
    EXPECT_GE(NowSeconds() - before, 1.0);  // the message stays 1000 ms
    EXPECT_TRUE(decided.showHeld);
    EXPECT_FALSE(decided.record);
    EXPECT_EQ(decided.next, "back/1");
    EXPECT_EQ(Held(), "previous");
}

// The pass after a step with nothing to show fetches nothing (port 1: a
// connection would fail and end the program) and shows the page held.
TEST_F(Fetch, TheHeldPageIsShownWithoutAFetch)
{
    FetchFromPeer("kept");
    screen.clear();
    session.CurrentURL = "127.0.0.1:1/0/";
    // The key is queued before the pass starts, because RunPass returns only once it has a
    // decision.
    screen.type(KeyF5, 600);
    PassDecision decided = RunPass(session, true);
    EXPECT_FALSE(decided.showHeld);  // the reload fetches
    EXPECT_EQ(screen.text(12, 2, 78), std::string(78, ' '));  // no box was drawn
    EXPECT_EQ(screen.text(3, 2, 4), "kept");
    EXPECT_EQ(Held(), "kept");
}

TEST_F(Fetch, AResetInterruptsTheFetchAndKeepsWhatArrived)
{
    LoopbackPeer peer([](int fd) {
        ReadUntil(fd, "\r\n");
        SendAll(fd, "part");
        // The pause lets the client read "part" first; a reset can throw away bytes that have
        // arrived but were not yet read.
        usleep(50000);
        ResetConnection(fd);
    });
    FetchResult fetched = FetchFrom("127.0.0.1", peer.port);
    EXPECT_EQ(fetched.outcome, FetchOutcome::Interrupted);
    EXPECT_EQ(fetched.error, ECONNRESET);
    EXPECT_EQ(Held(), "part");
}

// The page held stays as it was.
TEST_F(Fetch, ASinkTakesTheBytesInPlaceOfThePage)
{
    // Over 3 MiB, so the reply comes in many pieces and a sink that refuses the first one leaves
    // got shorter than the reply.
    std::string reply(3 * 1024 * 1024 + 5, '\0');
    for (size_t i = 0; i < reply.size(); ++i) reply[i] = char(i * 13 + i / 999);
    FetchFromPeer("held");
    for (bool accepting : {true, false}) {
        std::string got;
        LoopbackPeer peer([&](int fd) {
            ReadUntil(fd, "\r\n");
            SendAll(fd, reply);
        });
        ByteSink sink = [&](const char* bytes, size_t count) {
            got.append(bytes, count);
            return accepting;
        };
        FetchResult fetched = FetchResource("127.0.0.1", peer.port, "/x", "", NoProxy, window,
                                            {nullptr, nullptr, sink});
        EXPECT_EQ(Held(), "held");
        // A sink that refuses stops the transfer.
        EXPECT_EQ(fetched.outcome, accepting ? FetchOutcome::Done : FetchOutcome::Interrupted);
        if (accepting) {
            EXPECT_TRUE(got == reply);
            EXPECT_EQ(BoxLine(screen, "Downloading... ").substr(15, 13), "[3.00 MiB]   ");
        } else {
            EXPECT_LT(got.size(), reply.size());
        }
    }
}

namespace {

// Every call of the fetch on its watch, in order.
class RecordingWatch : public FetchWatch {
public:
    void resolving() override { calls += "resolving;"; }
    void connecting(const std::string& a) override { calls += "connecting " + a + ";"; }
    void waiting(const std::string& a) override { calls += "waiting " + a + ";"; }
    void requested(const std::string& s) override { calls += "requested " + s + ";"; }
    void proxyLine(const std::string& l) override { calls += "proxy " + l + ";"; }
    // Only the last count is kept, apart from calls, because how often progress is reported
    // depends on how the bytes arrive. The -1 it starts from differs from a report of 0 bytes.
    void progress(int64_t bytes) override { last_progress = bytes; }
    bool escapePressed() override { return escape; }
    std::string calls;
    int64_t last_progress = -1;
    bool escape = false;
};

// A port on the loopback where nobody listens.
int ClosedPort()
{
    int port = 0;
    // The listener is opened only to obtain a free port number and closed at once, so a connection
    // to that port is refused as long as no other program takes it.
    close(LoopbackListener(1, port));
    return port;
}

}  // namespace

// The fetch draws nothing: what happened comes back as a value.
TEST_F(Fetch, EachOutcomeFromAFixtureServer)
{
    struct Case {
        const char* what;
        std::string proxy_reply;  // "": no proxy
        std::string host;
        bool reset, closed, escape;
        FetchOutcome outcome;
        std::string text;
    } cases[] = {
        {"whole", "", "127.0.0.1", false, false, false, FetchOutcome::Done, ""},
        {"reset", "", "127.0.0.1", true, false, false, FetchOutcome::Interrupted, ""},
        {"escape", "", "127.0.0.1", false, false, true, FetchOutcome::Interrupted, ""},
        {"no host", "", UnresolvableName, false, false, false, FetchOutcome::NotResolved, ""},
        {"no server", "", "127.0.0.1", false, true, false, FetchOutcome::Failed,
         "Network error: Failed connection"},
        {"refused", "HTTP/1.0 403 Forbidden\r\n\r\n", "gopher.example", false, false, false,
         FetchOutcome::Refused, "Network error: proxy rejected request -> HTTP/1.0 403 Forbidden"},
        {"tunnel", "HTTP/1.0 200 OK\r\n\r\n", "gopher.example", false, false, false,
         FetchOutcome::Done, ""},
    };
    for (auto& c : cases) {
        std::unique_ptr<LoopbackPeer> peer;
        int port = ClosedPort();
        // Cases that never reach a server get no peer and keep the closed port.
        if (!c.closed && c.host != UnresolvableName) {
            peer = std::make_unique<LoopbackPeer>([&](int fd) {
                // With a proxy reply set, one peer plays both parts: it reads the proxy request up
                // to its blank line and answers, then serves the page on the same connection.
                if (!c.proxy_reply.empty()) {
                    ReadUntil(fd, "\r\n\r\n");
                    SendAll(fd, c.proxy_reply);
                }
                ReadUntil(fd, "\r\n");
                SendAll(fd, "page");
                if (c.reset) ResetConnection(fd);
            });
            port = peer->port;
        }
        // The port is filled in even without a proxy; the empty host is what turns the proxy off.
        ProxySettings proxy{c.proxy_reply.empty() ? "" : "127.0.0.1", port, ""};
        RecordingWatch watch;
        watch.escape = c.escape;
        FetchResult fetched =
            FetchResource(c.host, port, "/x", "", proxy, watch, session.intoPage());
        EXPECT_EQ(fetched.outcome, c.outcome) << c.what;
        EXPECT_EQ(fetched.text, c.text) << c.what;
    }
}

TEST_F(Fetch, TheWatchHearsEachStepInOrder)
{
    LoopbackPeer peer([](int fd) {
        ReadUntil(fd, "\r\n");
        SendAll(fd, "12345");
    });
    RecordingWatch watch;
    EXPECT_EQ(FetchResource("localhost", peer.port, "/sel", "", NoProxy, watch, session.intoPage())
                  .outcome,
              FetchOutcome::Done);
    // One string holds the whole sequence, so a missing, repeated or misplaced step fails the
    // comparison.
    EXPECT_EQ(watch.calls, "resolving;connecting 127.0.0.1;waiting 127.0.0.1;requested /sel;");
    EXPECT_EQ(watch.last_progress, 5);
}
