#include "common/unfinished.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

char UnfinishedPath[PATH_MAX];
volatile sig_atomic_t Remembered = 0;

// While one is held, no signal can end the program between two steps that
// must be taken together.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
    }
    ~SignalsHeld()
    {
        int error = errno;
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        errno = error;
    }

private:
    sigset_t previous;
};

// The file system has no such call or flag (EPERM: how one without hard
// links refuses a link), and another way must be taken.
bool Unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EPERM;
}

// Without hard links the name can only be taken exclusively by creating it;
// the whole file then replaces the one just created, before any signal
// could leave that empty one under the name.
bool ReplaceCreatedName(const char* to)
{
    SignalsHeld held;
    int fd = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    close(fd);
    if (rename(UnfinishedPath, to) == 0) return true;
    int error = errno;
    unlink(to);
    errno = error;
    return false;
}

// Where rename cannot refuse to replace: a second link, then the temporary
// name goes, or the link is taken back so that no temporary file is left
// beside a saved one.
bool LinkName(const char* to)
{
    if (link(UnfinishedPath, to) != 0) return false;
    if (unlink(UnfinishedPath) == 0) return true;
    int error = errno;
    unlink(to);
    errno = error;
    return false;
}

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
    SignalsHeld held;
    // Only a new regular file can come of it, and no open of it may wait.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  0666);
    if (fd >= 0) {
        std::memcpy(UnfinishedPath, path.c_str(), path.size() + 1);
        Remembered = 1;
    }
    return fd;
}

bool NameUnfinishedFile(const std::string& name)
{
    const char* to = name.c_str();
    bool named = renameat2(AT_FDCWD, UnfinishedPath, AT_FDCWD, to, RENAME_NOREPLACE) == 0 ||
                 (Unsupported(errno) &&
                  (LinkName(to) || (Unsupported(errno) && ReplaceCreatedName(to))));
    if (named) Remembered = 0;
    return named;
}

void RemoveUnfinishedFile()
{
    if (!Remembered) return;
    Remembered = 0;
    unlink(UnfinishedPath);
}
