#include "common/clock.h"

#include <time.h>

namespace {

double (*Clock)() = nullptr;

}  // namespace

double MonotonicSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double NowSeconds() { return Clock ? Clock() : MonotonicSeconds(); }

void UseClock(double (*clock)()) { Clock = clock; }

int Deadline::waitMs(int cap) const
{
    double ms = left() * 1000;
    if (ms <= 0) return 0;
    return ms >= cap ? cap : int(ms) + 1;
}
