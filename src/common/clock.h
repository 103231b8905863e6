// The program's one clock: seconds on the monotonic clock, which setting
// the time of day never moves, less the time the program spent stopped
// (Ctrl-Z, SIGSTOP), for every duration the program measures, and the
// deadlines measured on it. A step that was stopped goes on afterwards as
// if no time had passed. Includes nothing of the program.
#pragma once

double MonotonicSeconds();
// MonotonicSeconds, or the clock put in its place.
double NowSeconds();
// A clock of its own for NowSeconds (a test's, which moves only when the
// program waits); nullptr gives the monotonic clock back.
void UseClock(double (*clock)());

// For the signal handlers, async-signal-safe. Stopping: the program stops
// now. Continued: what passed since the stop was no running time. Where the
// stop could not be seen coming (SIGSTOP), it is counted from the clock's
// last reading: a deadline waited for across it comes at most one sleep
// late, never early.
void ClockStopping();
void ClockContinued();

// A moment seconds after the one it was made at, on NowSeconds.
class Deadline {
public:
    explicit Deadline(double seconds) : at(NowSeconds() + seconds) {}
    double left() const { return at - NowSeconds(); }
    bool passed() const { return left() <= 0; }
    // What is left in whole milliseconds for a wait (poll), at most cap.
    int waitMs(int cap) const;

private:
    double at;
};
