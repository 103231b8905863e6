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

}  // namespace

int CreateUnfinishedFile(const std::string& path)
{
    if (path.size() >= sizeof UnfinishedPath) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // Once, at the first save; the endings by signal call it themselves.
    [[maybe_unused]] static bool at_exit = std::atexit(RemoveUnfinishedFile) == 0;
    // No signal may come between the creation and the remembering.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    // Only a new regular file can come of it, and no open of it may wait.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  0666);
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
