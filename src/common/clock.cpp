#include "common/clock.h"

#include <time.h>

#include <atomic>
#include <cstdint>

namespace {

// Read by the connection's threads as well.
std::atomic<double (*)()> Clock{nullptr};

// Nanoseconds on the system's monotonic clock.
int64_t SystemNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Lock-free atomics, so that the handlers may touch them.
std::atomic<int64_t> StoppedNs{0};            // stopped time excluded so far
std::atomic<int64_t> LastReadNs{SystemNs()};  // the latest reading, or the moment of a stop

void NoteReading(int64_t at)
{
    int64_t last = LastReadNs.load();
    while (last < at && !LastReadNs.compare_exchange_weak(last, at)) {}
}

}  // namespace

// Read again when a continue counted a stop meanwhile, so that no reading
// taken before a stop is returned less the stop.
double MonotonicSeconds()
{
    int64_t stopped, now;
    do {
        stopped = StoppedNs.load();
        now = SystemNs();
        NoteReading(now);
    } while (StoppedNs.load() != stopped);
    return double(now - stopped) / 1e9;
}

double NowSeconds()
{
    double (*clock)() = Clock.load();
    return clock ? clock() : MonotonicSeconds();
}

void UseClock(double (*clock)()) { Clock = clock; }

void ClockStopping() { NoteReading(SystemNs()); }

void ClockContinued()
{
    int64_t now = SystemNs();
    int64_t since = LastReadNs.exchange(now);
    if (now > since) StoppedNs += now - since;
}

int Deadline::waitMs(int cap) const
{
    double ms = left() * 1000;
    if (ms <= 0) return 0;
    return ms >= cap ? cap : int(ms) + 1;
}
