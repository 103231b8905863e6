// The connection race over loopback ports that answer, refuse or hang, on
// 127.0.0.1 and ::1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "loopback_peer.h"
#include "net/race.h"

namespace {

using Clock = std::chrono::steady_clock;

enum Kind { Answers, Refuses, Hangs, Unreadable };

struct Place {
    Kind kind;
    const char* address;
};

// The endpoints of places, held open for one race.
class Ports {
public:
    explicit Ports(const std::vector<Place>& places)
    {
        for (const Place& p : places) {
            int port = 70;
            if (p.kind == Hangs) {
                hanging.push_back(std::make_unique<HangingPort>(p.address));
                port = hanging.back()->port;
            } else if (p.kind != Unreadable) {
                sockets.push_back(LoopbackListener(p.kind == Answers ? 8 : -1, port, p.address));
            }
            endpoints.push_back({p.kind == Unreadable ? "not-an-address" : p.address, port});
        }
    }
    ~Ports()
    {
        for (int fd : sockets) close(fd);
    }

    std::vector<chi::endpoint> endpoints;

private:
    std::vector<int> sockets;
    std::vector<std::unique_ptr<HangingPort>> hanging;
};

struct RaceRun {
    chi::race_result result;
    std::vector<int> tried;          // places in the order attempts started
    std::vector<double> started_at;  // seconds after the race began
    double took;
};

// The race, failing the test (and ending it) when it runs past 5 s, well
// inside the connect limit.
RaceRun RaceOver(const Ports& ports, chi::race_rules rules)
{
    RaceRun run;
    auto start = Clock::now();
    rules.attempting = [&](const chi::endpoint& e) {
        for (size_t i = 0; i < ports.endpoints.size(); ++i)
            if (ports.endpoints[i].port == e.port && ports.endpoints[i].address == e.address)
                run.tried.push_back(int(i));
        run.started_at.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    };
    auto done = std::async(std::launch::async, [&] {
        return chi::race_connections(ports.endpoints, rules);
    });
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        ADD_FAILURE() << "the race did not end within 5 s";
        std::_Exit(1);
    }
    run.result = done.get();
    run.took = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

chi::race_rules Rules(int stagger_ms, int limit_ms = 20000)
{
    chi::race_rules rules;
    rules.stagger_ms = stagger_ms;
    rules.limit_ms = limit_ms;
    return rules;
}

}  // namespace

// The waits run on the real clock: a screen test before may have left its
// own, which moves only when the program waits for a key.
class Race : public ::testing::Test {
protected:
    void SetUp() override { UseClock(nullptr); }
};

TEST_F(Race, TriesEachAddressInTurnAndTheFirstToAnswerWins)
{
    // A stagger of 10 s shows a next attempt started at once: waiting for
    // it would outlast the race's 5 s bound.
    struct Case {
        const char* what;
        std::vector<Place> places;
        int stagger_ms, status, winner;
        std::vector<int> tried;
    } cases[] = {
        {"one that answers", {{Answers, "127.0.0.1"}}, 250, 0, 0, {0}},
        {"IPv6 that answers", {{Answers, "::1"}}, 250, 0, 0, {0}},
        {"a refusal starts the next at once",
         {{Refuses, "::1"}, {Answers, "127.0.0.1"}}, 10000, 0, 1, {0, 1}},
        {"a hang waits the stagger", {{Hangs, "::1"}, {Answers, "127.0.0.1"}}, 300, 0, 1, {0, 1}},
        {"hang, refuse, answer",
         {{Hangs, "127.0.0.1"}, {Refuses, "::1"}, {Answers, "127.0.0.1"}}, 300, 0, 2, {0, 1, 2}},
        {"two hang, the third answers",
         {{Hangs, "::1"}, {Hangs, "127.0.0.1"}, {Answers, "::1"}}, 200, 0, 2, {0, 1, 2}},
        {"the first answers, the rest are never tried",
         {{Answers, "::1"}, {Hangs, "127.0.0.1"}, {Refuses, "127.0.0.1"}}, 10000, 0, 0, {0}},
        {"an unreadable address is passed over",
         {{Unreadable, ""}, {Answers, "127.0.0.1"}}, 10000, 0, 1, {0, 1}},
        {"all refuse", {{Refuses, "::1"}, {Refuses, "127.0.0.1"}}, 10000, 3, -1, {0, 1}},
        {"nothing readable", {{Unreadable, ""}}, 250, 2, -1, {0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ports ports(c.places);
        int before = EntriesOf("/proc/self/fd");
        RaceRun run = RaceOver(ports, Rules(c.stagger_ms));
        EXPECT_EQ(run.result.status, c.status);
        EXPECT_EQ(run.result.winner, c.winner);
        EXPECT_EQ(run.tried, c.tried);
        for (size_t i = 1; i < run.tried.size(); ++i) {
            double gap = run.started_at[i] - run.started_at[i - 1];
            if (c.places[run.tried[i - 1]].kind == Hangs) {
                EXPECT_GE(gap, c.stagger_ms / 1000.0 - 0.01);
            }
        }
        if (run.result.fd >= 0) close(run.result.fd);
        EXPECT_EQ(EntriesOf("/proc/self/fd"), before) << "the losers are closed";
        std::printf("[ race ] %-45s %.3f s\n", c.what, run.took);
    }
}

TEST_F(Race, HangsEndAtTheLimitOrWhenGivenUp)
{
    Ports ports({{Hangs, "::1"}, {Hangs, "127.0.0.1"}});
    RaceRun limited = RaceOver(ports, Rules(100, 600));
    EXPECT_EQ(limited.result.status, 3);
    EXPECT_EQ(limited.tried, (std::vector<int>{0, 1}));
    EXPECT_GE(limited.took, 0.6);

    PipeKeyboard keyboard;
    keyboard.press("a\x1b", 300);
    chi::race_rules rules = Rules(100);
    rules.give_up = {[&] { return keyboard.escape(); }, {keyboard.fd()}};
    RaceRun given_up = RaceOver(ports, rules);
    EXPECT_EQ(given_up.result.status, chi::gave_up);
    EXPECT_EQ(given_up.result.fd, -1);
}

TEST_F(Race, PortsOutsideTheRangeAndAnEmptyListFail)
{
    EXPECT_EQ(RaceOver(Ports({}), Rules(250)).result.status, 2);
    for (int port : {0, -1, 65536}) {
        Ports ports({});
        ports.endpoints.push_back({"127.0.0.1", port});
        EXPECT_EQ(RaceOver(ports, Rules(250)).result.status, 3) << port;
    }
}

// An IPv6 address with a zone is numeric: its own list, never a name for
// the resolver, and connected to with its zone, an interface's name or
// number. A text with a ":" that is no address is no name either.
TEST(Zones, AnIPv6AddressWithAZoneReachesTheAddress)
{
    struct Case {
        std::string host;
        bool address;
        chi::address_list resolved;
    } cases[] = {
        {"::1%lo", true, {"::1%lo"}},
        {"fe80::1%eth0", true, {"fe80::1%eth0"}},
        {"fe80::1%no-such-interface", true, {"fe80::1%no-such-interface"}},
        {"::1%1", true, {"::1%1"}},
        {"::1%", false, {}},
        {"%lo", false, {}},
        {"[::1]", false, {}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(chi::is_ipv6_address(c.host), c.address) << c.host;
        EXPECT_EQ(chi::resolve(c.host), c.resolved) << c.host;
    }
    Ports ports({{Answers, "::1"}});
    int port = ports.endpoints[0].port;
    for (const char* zoned : {"::1%lo", "::1%1"}) {
        Ports reached({});
        reached.endpoints.push_back({zoned, port});
        RaceRun run = RaceOver(reached, Rules(250));
        EXPECT_EQ(run.result.status, 0) << zoned;
        if (run.result.fd >= 0) close(run.result.fd);
    }
}

// A signal ends a sleep of the race, never an attempt: the hanging one
// still has its stagger before the next starts.
TEST_F(Race, ASignalNeitherFailsAnAttemptNorStartsTheNextEarly)
{
    Ports ports({{Hangs, "::1"}, {Answers, "127.0.0.1"}});
    chi::race_rules rules = Rules(300);
    std::vector<double> started_at;
    auto start = Clock::now();
    rules.attempting = [&](const chi::endpoint&) {
        started_at.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    };
    chi::race_result result;
    UnderSignals([&] { result = chi::race_connections(ports.endpoints, rules); });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.winner, 1);
    ASSERT_EQ(started_at.size(), 2u);
    EXPECT_GE(started_at[1] - started_at[0], 0.29);
    if (result.fd >= 0) close(result.fd);
}

namespace {

std::atomic<double> TestNow{0};

}  // namespace

// The program's clock stands still while the program is stopped, and the
// race's limit is measured on it: however long the real wait, it passes only
// as that clock moves.
TEST_F(Race, ItsLimitPassesOnlyAsTheProgramsClockMoves)
{
    Ports ports({{Hangs, "127.0.0.1"}});
    TestNow = 0;
    UseClock([] { return TestNow.load(); });
    auto done = std::async(std::launch::async, [&] {
        return chi::race_connections(ports.endpoints, Rules(100, 300));
    });
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(800)), std::future_status::timeout);
    TestNow = 0.301;
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        ADD_FAILURE() << "the race did not end once its clock passed the limit";
        std::_Exit(1);
    }
    UseClock(nullptr);
    chi::race_result result = done.get();
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.fd, -1);
}
