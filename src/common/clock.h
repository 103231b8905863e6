// The program's one clock: seconds on the monotonic clock, which setting
// the time of day never moves, for every duration the program measures.
#pragma once

double MonotonicSeconds();
// MonotonicSeconds, or the clock put in its place.
double NowSeconds();
// A clock of its own for NowSeconds (a test's, which moves only when the
// program waits); nullptr gives the monotonic clock back.
void UseClock(double (*clock)());
