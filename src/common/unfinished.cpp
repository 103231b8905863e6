#include "common/unfinished.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

char UnfinishedPath[PATH_MAX];
volatile sig_atomic_t Remembered = 0;
struct sigaction Before[NSIG];

// The signals whose default action ends the program.
const int EndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP,   SIGABRT,
                             SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2,   SIGPIPE,
                             SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,   SIGVTALRM, SIGPROF,
                             SIGIO,   SIGPWR,  SIGSYS,  SIGSTKFLT};

// Removes the file, then does what the signal did before: the terminal's
// handler, or the default action.
void RemoveThenPassOn(int sig, siginfo_t* info, void* context)
{
    int saved_errno = errno;
    RemoveUnfinishedFile();
    const struct sigaction& before = Before[sig];
    if (before.sa_flags & SA_SIGINFO) {
        before.sa_sigaction(sig, info, context);
    } else if (before.sa_handler != SIG_DFL) {
        before.sa_handler(sig);
    } else {
        signal(sig, SIG_DFL);
        raise(sig);  // blocked until this handler returns, then ends the program
    }
    errno = saved_errno;
}

void Hook(int sig)
{
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    Before[sig] = current;
    struct sigaction act = current;
    act.sa_sigaction = RemoveThenPassOn;
    act.sa_flags = current.sa_flags | SA_SIGINFO;
    if (current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO))
        act.sa_flags |= SA_RESETHAND;
    sigaction(sig, &act, nullptr);
}

// Once, at the first save: after the terminal has set up its own handlers.
void HookEndings()
{
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    std::atexit(RemoveUnfinishedFile);
    for (int sig : EndingSignals) Hook(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Hook(sig);
}

}  // namespace

int CreateUnfinishedFile(const std::string& path)
{
    if (path.size() >= sizeof UnfinishedPath) {
        errno = ENAMETOOLONG;
        return -1;
    }
    HookEndings();
    // No signal may come between the creation and the remembering.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    int error = errno;
    if (fd >= 0) {
        std::memcpy(UnfinishedPath, path.c_str(), path.size() + 1);
        Remembered = 1;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return fd;
}

void ForgetUnfinishedFile()
{
    Remembered = 0;
}

void RemoveUnfinishedFile()
{
    if (!Remembered) return;
    Remembered = 0;
    unlink(UnfinishedPath);
}
