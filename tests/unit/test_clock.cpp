// The clock leaves out the time the program was stopped, whether it saw the
// stop coming (Ctrl-Z's SIGTSTP) or not (SIGSTOP).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "common/clock.h"
#include "term/signals.h"

namespace {

double SystemSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Readings {
    double clock, system;  // how far each moved over the same stretch
};

// A child of its own process group (so that a stop is never dropped as one
// of an orphaned group) reads both clocks, waits for the word to go on and
// reads them again.
Readings ReadAcrossStop(int sig, double& stopped)
{
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return {-1, -1};
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        InstallSignalHandlers();
        double system = SystemSeconds(), clock = MonotonicSeconds();
        char byte = 0;
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        // The continue's handler cuts the read short.
        ssize_t got;
        while ((got = read(go[0], &byte, 1)) < 0 && errno == EINTR) {}
        if (got != 1) _exit(1);
        Readings moved{MonotonicSeconds() - clock, 0};
        moved.system = SystemSeconds() - system;
        _exit(write(ready[1], &moved, sizeof moved) == sizeof moved ? 0 : 1);
    }
    // Only the child writes ready and reads go: its end closes them.
    close(ready[1]);
    close(go[0]);
    char byte;
    Readings moved{-1, -1};
    int status = 0;
    if (read(ready[0], &byte, 1) == 1 && kill(child, sig) == 0 &&
        waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
        // Inside the stop on both sides.
        double from = SystemSeconds();
        usleep(300 * 1000);
        stopped = SystemSeconds() - from;
        kill(child, SIGCONT);
        if (write(go[1], &byte, 1) != 1 || read(ready[0], &moved, sizeof moved) != sizeof moved)
            moved = {-1, -1};
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    for (int fd : {ready[0], go[1]}) close(fd);
    return moved;
}

}  // namespace

TEST(Clock, TheTimeStoppedIsNoTimeWaited)
{
    for (int sig : {SIGSTOP, SIGTSTP}) {
        double stopped = 0;
        Readings moved = ReadAcrossStop(sig, stopped);
        ASSERT_GE(moved.system, stopped) << strsignal(sig);
        EXPECT_GE(moved.clock, 0) << strsignal(sig);
        EXPECT_LE(moved.clock, moved.system - stopped) << strsignal(sig);
    }
}
