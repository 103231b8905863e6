/*
 * Exercises chi::socket and Transfer against peers on the loopback interface: lookup, connecting,
 * queueing, receiving, waiting and closing. A test usually starts a LoopbackPeer whose function
 * plays the server, connects a client to its port, and compares what either side received with
 * what the other sent. Reads go through get, whose count argument carries the wanted size in and
 * the delivered size out. Calls that might hang run under FinishWithin, and conditions that depend
 * on the receiving side are polled with WaitFor. The peer is declared before the connection, so
 * the client is destroyed first and a peer reading to the end of the stream can finish.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "loopback_peer.h"
#include "net/receive.h"
#include "net/socket.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs body on its own thread; a body still running after the limit fails
// the test and ends the process, since a hung thread cannot be joined.
void FinishWithin(double seconds, const std::function<void()>& body, const char* what)
{
    auto done = std::async(std::launch::async, body);
    // The future of std::async blocks in its destructor until the body ends, so returning here
    // after a timeout would hang just as the body does. Leaving with _Exit avoids that destructor,
    // but it flushes no stdio buffers, hence the fflush that gets the failure message out first.
    if (done.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::timeout) {
        ADD_FAILURE() << what << " did not return within " << seconds << " s";
        std::fflush(stdout);
        std::_Exit(1);
    }
    // Rethrows here whatever exception the body ended with.
    done.get();
}

// Every byte until the client ends its stream or 5 s pass.
std::string ReceiveAll(int fd)
{
    std::string got;
    char chunk[65536];
    pollfd watch{fd, POLLIN, 0};
    // The 5 s start again with each chunk, so a long stream is read to its end as long as no
    // single pause is that long. A poll or recv that fails ends the loop as well, and what came
    // before is returned.
    while (poll(&watch, 1, 5000) > 0) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        got.append(chunk, size_t(n));
    }
    return got;
}

// The condition is called about once a millisecond and at least once, so it may do work of its own
// on each call. It is tested before the time, so one that already holds succeeds without a sleep.
bool WaitFor(const std::function<bool()>& condition)
{
    auto start = Clock::now();
    while (!condition()) {
        if (SecondsSince(start) > 5) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A port that refuses: bound, never listening.
struct RefusingPort {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    RefusingPort()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address has port 0, so the system picks a free one and getsockname reads it back.
        // The descriptor stays open as long as the object lives, which keeps the port taken; a
        // connect to it is refused because nothing listens.
        bind(fd, reinterpret_cast<sockaddr*>(&address), length);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(fd); }
};

// The bytes up to and including the first delimiter, or all of them until
// the connection closes, taken a byte at a time, each waited for.
std::string TakeUntil(chi::socket& connection, const std::string& delimiter)
{
    std::string text;
    // An empty delimiter ends the loop before the first read, so nothing is taken from the
    // connection.
    for (char c; !delimiter.empty();) {
        int count = 1;
        // A limit of 0 means wait without one, so get returns something other than 1 here when the
        // stream has ended. Taking one byte at a time leaves whatever follows the delimiter
        // pending for the next reader.
        if (connection.get(&c, count, 0) != 1) break;
        text += c;
        // Comparing the tail of the whole text, not a running match position, finds a delimiter
        // that begins inside a failed match: "xABBABA" ends in "ABA" although the first "AB" led
        // nowhere.
        if (text.size() >= delimiter.size() &&
            text.compare(text.size() - delimiter.size(), delimiter.size(), delimiter) == 0)
            break;
    }
    return text;
}

// A line ended by CR LF, the last two bytes dropped when the close comes first.
std::string TakeLine(chi::socket& connection)
{
    std::string line = TakeUntil(connection, "\r\n");
    // With "cd" left before the close, the text is two bytes long and the result is empty. An
    // empty line, which is just CR LF, gives the same result, so a caller cannot tell the two
    // apart by it.
    return line.size() <= 2 ? std::string() : line.substr(0, line.size() - 2);
}

// count bytes taken, only when that many are pending.
bool Consume(chi::socket& connection, int count)
{
    // Checking pending first makes this all or nothing: a refused call takes no byte. The limit of
    // -1 below then never has to wait, as the bytes are already there.
    if (count < 0 || connection.pending() < count) return false;
    std::string taken(size_t(count), '\0');
    return connection.get(taken.data(), count, -1) == count;
}

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    // The term i / 251 keeps the bytes from repeating every 256: byte 0 is 0, while byte 256 is
    // (1792 + 1) % 256 = 1. A lost, doubled or swapped block of 256, 4096 or 65536 bytes therefore
    // changes the contents and not just the length.
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 251) % 256);
    return bytes;
}

}  // namespace

// The waits run on the real clock: a screen test before may have left its
// own, which moves only when the program waits for a key.
class Socket : public ::testing::Test {
protected:
    void SetUp() override { UseClock(nullptr); }
};

TEST_F(Socket, NewObjectIsClosedWithNothingPending)
{
    chi::socket connection;
    EXPECT_TRUE(connection.closed());
    EXPECT_EQ(connection.pending(), 0);
    EXPECT_EQ(connection.disconnect(), 0);
}

// Codes without a text give an empty string, negative ones included. The tests below meet 2 when a
// lookup fails and 3 when a connect does.
TEST_F(Socket, StatusTexts)
{
    struct Case {
        int code;
        std::string text;
    } cases[] = {
        {0, "No error"},           {1, "Failed initialization"}, {2, "Failed to resolve host"},
        {3, "Failed connection"},  {4, "Failed to reuse socket"}, {5, ""},
        {6, ""},                   {7, ""},                       {-1, ""},
    };
    for (auto& c : cases) EXPECT_EQ(chi::status_text(c.code), c.text) << c.code;
}

TEST_F(Socket, AddressesAreTheirOwnListsNamesAreLookedUp)
{
    struct Case {
        std::string host;
        chi::address_list addresses;
    } cases[] = {
        {"127.0.0.1", {"127.0.0.1"}},
        {"10.20.3", {"10.20.3"}},  // read as the dotted calls read it, when connecting
        {"::1", {"::1"}},
        {"2001:DB8::1", {"2001:DB8::1"}},
        {"localhost", {"127.0.0.1"}},
        {"http://http://localhost/some/path", {"127.0.0.1"}},
        {"255.255.255.255", {}},  // the dotted calls' "none"
        {std::string(70, 'a') + ".invalid", {}},
    };
    for (auto& c : cases) EXPECT_EQ(chi::resolve(c.host), c.addresses) << c.host;
}

TEST_F(Socket, FamiliesAlternateFromTheFirstIPv6Address)
{
    struct Case {
        chi::address_list given, tried;
    } cases[] = {
        {{}, {}},
        {{"10.0.0.1", "10.0.0.2"}, {"10.0.0.1", "10.0.0.2"}},
        {{"10.0.0.1", "::1"}, {"::1", "10.0.0.1"}},
        {{"::1", "::2", "10.0.0.1", "10.0.0.2"}, {"::1", "10.0.0.1", "::2", "10.0.0.2"}},
        {{"10.0.0.1", "10.0.0.2", "10.0.0.3", "::1"},
         {"::1", "10.0.0.1", "10.0.0.2", "10.0.0.3"}},
        {{"::1", "::2", "::3", "10.0.0.1"}, {"::1", "10.0.0.1", "::2", "::3"}},
    };
    for (auto& c : cases) EXPECT_EQ(chi::interleave_families(c.given), c.tried);
}

TEST_F(Socket, ConnectFailuresGiveTheirCodesAndLeaveNoDescriptor)
{
    RefusingPort refusing;
    struct Case {
        std::string host;
        int port, code;
    } cases[] = {
        {std::string(70, 'a') + ".invalid", 70, 2},
        {"127.0.0.1", refusing.port, 3},
        {"127.0.0.1", 0, 3},
        {"127.0.0.1", 65536 + refusing.port, 3},  // must not wrap onto the port
        {"127.0.0.1", -1, 3},
    };
    // Counted after the refusing port has opened its own descriptor, which would otherwise look
    // like a leak.
    int before = EntriesOf("/proc/self/fd");
    for (auto& c : cases) {
        chi::socket connection;
        EXPECT_EQ(connection.connect_to({c.host}, c.port), c.code) << c.host << ":" << c.port;
        EXPECT_TRUE(connection.closed());
        // The connection object is still alive here, so a failed connect_to has to close its
        // descriptors itself and cannot leave them to the destructor.
        EXPECT_EQ(EntriesOf("/proc/self/fd"), before) << c.host << ":" << c.port;
    }
}

TEST_F(Socket, QueuedLinesEndInCrLf)
{
    struct Case {
        std::string line, sent;
    } cases[] = {
        {"", "\r\n"},
        {"abc", "abc\r\n"},
        {"sel\tquery words", "sel\tquery words\r\n"},
    };
    for (auto& c : cases) {
        std::string got;
        {
            LoopbackPeer peer([&](int fd) { got = ReceiveAll(fd); });
            chi::socket connection;
            ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
            EXPECT_TRUE(connection.queue_line(c.line));
        }
        // Nothing flushes the queue explicitly: the line has to be delivered while the connection
        // is being destroyed at the end of the block. Only then has the peer seen the end of its
        // stream and got its final value.
        EXPECT_EQ(got, c.sent) << c.line;
    }
}

TEST_F(Socket, QueueBytesCountsWhatItQueued)
{
    std::string got;
    {
        LoopbackPeer peer([&](int fd) { got = ReceiveAll(fd); });
        chi::socket connection;
        ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
        // A count of zero or less queues nothing and returns 0. The final comparison proves it,
        // since the stream starts with the "xy" of the third call.
        EXPECT_EQ(connection.queue_bytes("xyz", 0), 0);
        EXPECT_EQ(connection.queue_bytes("xyz", -3), 0);
        EXPECT_EQ(connection.queue_bytes("xyz", 2), 2);
        std::string big = Pattern(100000);  // past the first 4096 bytes of queue
        EXPECT_EQ(connection.queue_bytes(big.data(), int(big.size())), int(big.size()));
    }
    EXPECT_EQ(got, "xy" + Pattern(100000));
}

TEST_F(Socket, GetTakesWhatIsPendingOrWaitsAsToldTo)
{
    // Sends four bytes on request, then stays silent until the client ends.
    LoopbackPeer peer([](int fd) {
        ReadUntil(fd, "\n");
        SendAll(fd, "wxyz");
        ReceiveAll(fd);
    });
    chi::socket connection;
    ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
    EXPECT_FALSE(connection.closed());
    char buffer[10] = {};
    int count = 1;
    // A limit of -1 never waits: with nothing pending, get returns 0 at once and sets count to 0.
    EXPECT_EQ(connection.get(buffer, count, -1), 0);
    EXPECT_EQ(count, 0);

    connection.queue_line("go");
    // The four bytes may arrive in more than one piece, so the test waits for the full number
    // before it asks for them.
    ASSERT_TRUE(WaitFor([&] { return connection.pending() == 4; }));
    EXPECT_EQ(connection.pending(), 4);
    count = 10;
    // Fewer bytes than wanted give the result 0 even though four were delivered. The result tells
    // whether the request was met in full, and count tells how much of the buffer is valid.
    EXPECT_EQ(connection.get(buffer, count, -1), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::string(buffer, 4), "wxyz");
    EXPECT_EQ(connection.pending(), 0);

    // Wanting no bytes is met at once, even with no limit on the wait and nothing pending.
    count = 0;
    EXPECT_EQ(connection.get(buffer, count, 0), 0);
    EXPECT_EQ(count, 0);

    auto start = Clock::now();
    // A positive limit is in milliseconds. The lower bound of 0.19 s leaves a little slack for the
    // timer, and the upper one shows that the wait really ended by its limit.
    count = 10;
    EXPECT_EQ(connection.get(buffer, count, 200), 0);
    EXPECT_EQ(count, 0);
    EXPECT_GE(SecondsSince(start), 0.19);
    EXPECT_LT(SecondsSince(start), 2.0);
    EXPECT_FALSE(connection.closed());
}

TEST_F(Socket, GetWithoutLimitWaitsForEveryByteOrTheEndOfTheStream)
{
    struct Case {
        std::vector<std::string> pieces;
        int wanted, result, delivered;
        bool closed;
    } cases[] = {
        {{"12345", "67890"}, 10, 10, 10, false},  // the peer stays after sending
        {{"abc"}, 10, 0, 3, true},                // the peer ends its stream
    };
    for (auto& c : cases) {
        LoopbackPeer peer([&](int fd) {
            for (auto& piece : c.pieces) {
                SendAll(fd, piece);
                // The pause lets the pieces arrive apart, so a get that returned after the first
                // arrival would deliver 5 of the 10 bytes and fail.
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            // Reading on keeps the peer's side open until the client goes, so closed() stays false
            // in the first case.
            if (!c.closed) ReceiveAll(fd);
        });
        chi::socket connection;
        ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
        char buffer[16] = {};
        int count = c.wanted;
        EXPECT_EQ(connection.get(buffer, count, 0), c.result);
        EXPECT_EQ(count, c.delivered);
        std::string all;
        for (auto& piece : c.pieces) all += piece;
        EXPECT_EQ(std::string(buffer, count), all.substr(0, count));
        EXPECT_EQ(connection.closed(), c.closed);
    }
}

TEST_F(Socket, ReadLineSplitsAtCrLfAndDropsTheLastTwoBytesAtTheEnd)
{
    LoopbackPeer peer([](int fd) { SendAll(fd, "ab\r\ncd"); });
    chi::socket connection;
    ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
    // The first call takes "ab\r\n" and returns "ab". The second runs into the close with just
    // "cd" and drops both bytes. The third finds a closed stream with nothing in it and returns at
    // once.
    EXPECT_EQ(TakeLine(connection), "ab");
    EXPECT_EQ(TakeLine(connection), "");
    EXPECT_EQ(connection.pending(), 0);
    EXPECT_TRUE(connection.closed());
    EXPECT_EQ(TakeLine(connection), "");
}

TEST_F(Socket, ReadUntilFindsADelimiterSplitAcrossArrivals)
{
    struct Case {
        std::vector<std::string> pieces;
        std::string delimiter, text, left;
    } cases[] = {
        {{"HTTP/1.0 200 OK\r", "\nrest"}, "\r\n", "HTTP/1.0 200 OK\r\n", "rest"},
        {{"xxE", "N", "Dyy"}, "END", "xxEND", "yy"},
        {{"aEN", "xEND"}, "END", "aENxEND", ""},
        {{"xAB", "Ay"}, "ABA", "xABA", "y"},
        {{"xAB", "BABAz"}, "ABA", "xABBABA", "z"},
        {{"one\r\ntwo\r\n"}, "\r\n", "one\r\n", "two\r\n"},
        {{"no end here"}, "END", "no end here", ""},  // the peer closes first
        {{"ab"}, "", "", "ab"},
    };
    for (auto& c : cases) {
        LoopbackPeer peer([&](int fd) {
            for (auto& piece : c.pieces) {
                SendAll(fd, piece);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        });
        chi::socket connection;
        ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
        EXPECT_EQ(TakeUntil(connection, c.delimiter), c.text);
        // After the close no more bytes can come, so what is pending now is everything the
        // delimiter left behind. The get that follows asks for 64 bytes without a limit and still
        // returns, because the stream has ended.
        ASSERT_TRUE(WaitFor([&] { return connection.closed(); }));
        std::string left(64, '\0');
        int count = int(left.size());
        connection.get(left.data(), count, 0);
        EXPECT_EQ(left.substr(0, count), c.left) << c.text;
    }
}

TEST_F(Socket, ConsumeTakesOnlyWhatIsPending)
{
    LoopbackPeer peer([](int fd) { SendAll(fd, "123456"); });
    chi::socket connection;
    ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
    // Once the peer has closed, all six bytes have arrived, and the counts below no longer depend
    // on timing. The two refused calls leave the six in place; taking 2 and then 0 leaves "3456".
    ASSERT_TRUE(WaitFor([&] { return connection.closed(); }));
    EXPECT_FALSE(Consume(connection, 7));
    EXPECT_FALSE(Consume(connection, -1));
    EXPECT_EQ(connection.pending(), 6);
    EXPECT_TRUE(Consume(connection, 2));
    EXPECT_TRUE(Consume(connection, 0));
    EXPECT_EQ(TakeUntil(connection, "6"), "3456");
}

// Read in copies, or taken in the blocks they were received in.
TEST_F(Socket, BurstsArriveWholeAndInOrder)
{
    for (bool whole : {false, true}) {
        // The larger size is 12 MiB, more than the 2 MiB of unread bytes the next test allows, so
        // it gets through only if reading makes room for more.
        for (size_t size : {size_t(10000), size_t(12) << 20}) {
            std::string sent = Pattern(size);
            LoopbackPeer peer([&](int fd) { SendAll(fd, sent); });
            chi::socket connection;
            ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
            std::string got;
            char chunk[100000];
            auto start = Clock::now();
            // A closed connection can still hold unread bytes, so both conditions are needed.
            // Their order matters too: with pending asked first, bytes that arrive just before the
            // close could slip between the two calls and be lost.
            while (!(connection.closed() && connection.pending() == 0) && SecondsSince(start) < 10) {
                if (!whole) {
                    int count = sizeof chunk;
                    connection.get(chunk, count, 100);
                    // On a timeout get reports failure but may have delivered some bytes, so count
                    // decides how much is appended, not the result.
                    got.append(chunk, count);
                } else if (chi::received_ptr piece = connection.take()) {
                    got.append(piece->data(), piece->size());
                    // The bytes are copied out before the block goes back, since the move gives up
                    // this reader's hold on it.
                    connection.give_back(std::move(piece));
                } else {
                    // With nothing to take, this sleeps until bytes or the close instead of
                    // spinning; the deadline of one second lets the loop check its own limit.
                    connection.wait({}, Deadline(1));
                }
            }
            EXPECT_EQ(got.size(), size);
            // Compared as a bool, so that a failure prints the size and the way of reading instead
            // of megabytes of pattern.
            EXPECT_TRUE(got == sent) << size << (whole ? " taken whole" : " copied");
        }
    }
}

// A reader that falls behind holds the server back instead of keeping a
// second copy of the resource in the receive buffer.
TEST_F(Socket, UnreadBytesStayBoundedWhileTheReaderWaits)
{
    std::string sent = Pattern(size_t(8) << 20);
    LoopbackPeer peer([&](int fd) { SendAll(fd, sent); });
    chi::socket connection;
    ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
    // Gives the peer time to send far more than the bound while nobody reads. The 8 MiB must then
    // pile up on the sending side, with at most 2 MiB (2097152 bytes) pending here.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(connection.pending(), 0);
    EXPECT_LE(connection.pending(), 2 << 20);
    std::string got(sent.size(), '\0');
    int count = int(got.size());
    // The request is four times what may be pending at once, so get has to hand over bytes while
    // more are still being received.
    connection.get(got.data(), count, 10000);
    EXPECT_EQ(count, int(sent.size()));
    EXPECT_TRUE(got == sent);
}

TEST_F(Socket, ByteByByteReaderGetsEveryByte)
{
    std::string sent = Pattern(300000);
    LoopbackPeer peer([&](int fd) { SendAll(fd, sent); });
    chi::socket connection;
    ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
    std::string got;
    auto start = Clock::now();
    while (!(connection.closed() && connection.pending() == 0) && SecondsSince(start) < 10) {
        char byte;
        int count = 1;
        if (connection.get(&byte, count, -1) == 1) got += byte;
    }
    EXPECT_TRUE(got == sent);
}

TEST_F(Socket, DestructorReturnsWhileTheReceiveThreadWaitsOnASilentPeer)
{
    LoopbackPeer peer([](int fd) { ReceiveAll(fd); });
    auto connection = std::make_unique<chi::socket>();
    ASSERT_EQ(connection->connect_to({"127.0.0.1"}, peer.port), 0);
    connection->queue_line("selector");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The peer neither sends nor closes, so nothing from outside ends the receive: the destructor
    // has to wake that thread itself. The sleep before makes it likely that the thread is already
    // waiting.
    FinishWithin(3, [&] { connection.reset(); }, "the destructor");
}

TEST_F(Socket, DisconnectReturnsWithBytesQueuedAfterTheClose)
{
    LoopbackPeer peer([](int) {});
    auto connection = std::make_unique<chi::socket>();
    ASSERT_EQ(connection->connect_to({"127.0.0.1"}, peer.port), 0);
    ASSERT_TRUE(WaitFor([&] { return connection->closed(); }));
    // Queueing succeeds even after the close, as it does not report whether the bytes can still be
    // sent. disconnect must then not wait for this line to leave.
    EXPECT_EQ(connection->queue_line("too late"), true);
    FinishWithin(3, [&] {
        EXPECT_EQ(connection->disconnect(), 0);
        connection.reset();
    }, "disconnect");
}

TEST_F(Socket, DisconnectGivesUpOnAPeerThatReadsNothing)
{
    std::promise<void> release;
    auto released = release.get_future();
    LoopbackPeer peer([&](int) { released.wait_for(std::chrono::seconds(5)); });
    chi::socket connection;
    ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
    std::string flood(64 << 20, 'f');  // more than the system buffers hold
    connection.queue_bytes(flood.data(), int(flood.size()));
    // The limit of 4 s is shorter than the 5 s the peer holds its end open, so disconnect cannot
    // pass just because the peer has gone. The 64 MiB are still partly unsent at that point and
    // are given up.
    FinishWithin(4, [&] { connection.disconnect(); }, "disconnect");
    EXPECT_TRUE(connection.closed());
    release.set_value();
}

TEST_F(Socket, APeerThatResetsClosesTheConnectionAsAFailure)
{
    LoopbackPeer peer([](int fd) {
        ReadUntil(fd, "\n");
        SendAll(fd, "before");
        ResetConnection(fd);
    });
    chi::socket connection;
    ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
    connection.queue_line("go");
    EXPECT_TRUE(WaitFor([&] {
        // Each poll queues another line, so the connection may be writing to a peer that has
        // already reset. The failure reported must still be ECONNRESET.
        connection.queue_line("more");
        return connection.closed();
    }));
    EXPECT_EQ(connection.failure(), ECONNRESET);
}

TEST_F(Socket, APeerThatEndsItsStreamIsNoFailure)
{
    LoopbackPeer peer([](int fd) {
        ReadUntil(fd, "\n");
        SendAll(fd, "all");
    });
    chi::socket connection;
    EXPECT_EQ(connection.failure(), 0);
    ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
    connection.queue_line("go");
    // The delimiter never occurs, so this reads to the end of the stream, which also makes
    // closed() certain on the next line.
    EXPECT_EQ(TakeUntil(connection, "never there"), "all");
    EXPECT_TRUE(connection.closed());
    EXPECT_EQ(connection.failure(), 0);
}

TEST_F(Socket, ALookupOrAConnectLeftWhenGivenUp)
{
    chi::address_list found;
    // The second argument pairs a question, whether to give up, with the descriptors whose input
    // should wake the wait to ask it again. An empty one never gives up, and a failed lookup then
    // returns 2 as usual.
    EXPECT_EQ(chi::resolve_unless("localhost", {[] { return false; }, {}}, found), 0);
    EXPECT_EQ(found, chi::address_list{"127.0.0.1"});
    EXPECT_EQ(chi::resolve_unless(std::string(70, 'a') + ".invalid", {}, found), 2);
    HangingPort hanging;
    chi::socket connection;
    PipeKeyboard keyboard;
    // The key comes 300 ms later, when the connect is already under way and waiting, so it is the
    // keyboard's descriptor that has to wake it.
    keyboard.press("\x1b", 300);
    FinishWithin(3, [&] {
        EXPECT_EQ(connection.connect_to({"127.0.0.1"}, hanging.port,
                                        {[&] { return keyboard.escape(); }, {keyboard.fd()}}),
                  chi::gave_up);
    }, "a connect given up");
    EXPECT_TRUE(connection.closed());
    EXPECT_EQ(chi::status_text(chi::gave_up), "");
}

TEST_F(Socket, NoDescriptorStaysOpenAfterAFetch)
{
    // Taken before the peer exists and compared after both ends are destroyed, so the descriptors
    // of either side would show.
    int before = EntriesOf("/proc/self/fd");
    {
        LoopbackPeer peer([](int fd) {
            ReadUntil(fd, "\n");
            SendAll(fd, Pattern(50000));
        });
        chi::socket connection;
        ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
        connection.queue_line("");
        std::string all = TakeUntil(connection, "never there");
        EXPECT_EQ(all.size(), 50000u);
    }
    EXPECT_EQ(EntriesOf("/proc/self/fd"), before);
}

TEST_F(Socket, AWaitSleepsUntilBytesTheCloseAKeyOrItsDeadline)
{
    enum Event { Bytes, PeerCloses, ShutDown, Key, Timeout };
    struct Case {
        const char* what;
        Event event;
        bool woke_for_bytes, closed;
    } cases[] = {
        {"bytes arrive", Bytes, true, false},
        {"the peer ends its stream", PeerCloses, true, true},
        {"the connection is shut down", ShutDown, true, true},
        {"a key is pressed", Key, false, false},
        {"the deadline passes", Timeout, false, false},
    };
    for (auto& c : cases) {
        std::promise<void> go;
        auto went = go.get_future();
        LoopbackPeer peer([&](int fd) {
            went.wait_for(std::chrono::seconds(5));
            if (c.event == Bytes) SendAll(fd, "abc");
            if (c.event != PeerCloses) ReceiveAll(fd);
        });
        chi::socket connection;
        ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
        PipeKeyboard keyboard;
        bool woke = false;
        FinishWithin(5, [&] {
            std::thread waiter([&] {
                // For the events other than the timeout, the deadline of 30 s lies far beyond the
                // 5 s of FinishWithin, so only the event itself can end the wait in time. The
                // result is true for bytes and for a close, false for a key or the deadline.
                woke = connection.wait({keyboard.fd()}, Deadline(c.event == Timeout ? 0.2 : 30));
            });
            // Gives the waiter time to fall asleep, so that the event has to wake it and is not
            // merely found on entry.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (c.event == Bytes || c.event == PeerCloses) go.set_value();
            if (c.event == ShutDown) connection.disconnect();
            if (c.event == Key) keyboard.press("x");
            waiter.join();
        }, c.what);
        EXPECT_EQ(woke, c.woke_for_bytes) << c.what;
        EXPECT_EQ(connection.pending() > 0, c.event == Bytes) << c.what;
        EXPECT_EQ(connection.closed(), c.closed) << c.what;
        // A promise can be set just once, so this releases the peer only where the event has not
        // done so already. Without it the peer would sit out its 5 s.
        if (c.event != Bytes && c.event != PeerCloses) go.set_value();
        connection.disconnect();
    }
}

// A signal ends a sleep, never the wait it is part of.
TEST_F(Socket, ASignalIsNoFailureOfAWaitForBytes)
{
    LoopbackPeer peer([](int fd) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        SendAll(fd, "late");
        ReceiveAll(fd);
    });
    chi::socket connection;
    ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
    char buffer[4];
    int count = 4, result = 0;
    // The bytes come after 200 ms, so the signals meet a get that is waiting. If an interrupted
    // sleep were taken for an error or the end of the stream, the result would be 0 instead of 4.
    UnderSignals([&] { result = connection.get(buffer, count, 0); });
    EXPECT_EQ(result, 4);
    EXPECT_EQ(std::string(buffer, count), "late");
}

namespace {

// A watch whose keyboard is a pipe.
class PipeWatch : public FetchWatch {
public:
    explicit PipeWatch(PipeKeyboard& pipe) : keys(pipe) {}
    bool escapePressed() override { return keys.escape(); }
    std::vector<int> keyboard() override { return {keys.fd()}; }

private:
    // Held by reference, so the keyboard must outlive the watch; the test declares it first.
    PipeKeyboard& keys;
};

// Lives outside the test so that the clock function needs no capture, and is atomic because the
// transfer reads the clock on the thread FinishWithin starts.
std::atomic<double> TestNow{0};

}  // namespace

// Between arrivals a transfer sleeps on the connection and the keyboard; it
// ends on Escape, or once the peer was silent for a minute on the
// program's clock, which stands still while the program is stopped.
TEST_F(Socket, ATransferWaitsForBytesOrAKeyAndEndsOnEscapeOrSilence)
{
    struct Case {
        const char* what;
        std::string keys;  // pressed after 100 ms
        int send_after_ms;  // -1: the peer stays silent
        double clock_jump;  // seconds the clock moves once the transfer starts
        std::string got;
        bool interrupted;
    } cases[] = {
        {"bytes", "", 100, 0, "abc", false},
        {"a key other than Escape", "a", 300, 0, "abc", false},
        {"Escape", "x\x1b", -1, 0, "", true},
        {"a minute of silence", "", -1, 61, "", true},
        {"59 seconds of silence", "", 300, 59, "abc", false},
    };
    for (auto& c : cases) {
        std::promise<void> done;
        auto ended = done.get_future();
        LoopbackPeer peer([&](int fd) {
            if (c.send_after_ms >= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.send_after_ms));
                SendAll(fd, "abc");
            }
            // Keeps the connection open until the case is over, so a transfer that ends without
            // bytes did so by Escape or silence and not because the peer closed.
            ended.wait_for(std::chrono::seconds(5));
        });
        chi::socket connection;
        ASSERT_EQ(connection.connect_to({"127.0.0.1"}, peer.port), 0);
        PipeKeyboard keyboard;
        PipeWatch watch(keyboard);
        TestNow = 1000;
        UseClock([] { return TestNow.load(); });
        Transfer transfer(connection, watch);
        // The jump has to come after the transfer is made, as silence counts from its start at
        // 1000. At 1061 more than a minute has passed and it ends; at 1059 it goes on and still
        // gets the bytes that arrive 300 ms later in real time.
        TestNow = 1000 + c.clock_jump;
        if (!c.keys.empty()) keyboard.press(c.keys, 100);
        std::string got;
        FinishWithin(5, [&] {
            char bytes[16];
            // One call may bring nothing, for instance when a key other than Escape woke it, so
            // the loop goes on until all three bytes are there or the transfer is interrupted.
            while (got.size() < 3 && !transfer.interrupted)
                got.append(bytes, size_t(TakeArrived(transfer, bytes, sizeof bytes)));
        }, c.what);
        // Puts the real clock back before the next case makes its connection.
        UseClock(nullptr);
        EXPECT_EQ(got, c.got) << c.what;
        EXPECT_EQ(transfer.interrupted, c.interrupted) << c.what;
        done.set_value();
    }
}
