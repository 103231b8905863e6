// NewFile: a file without a name until it is whole, or a temporary file
// known to every ending of the program; FileExists.
#include "shell/new_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include "common/thread.h"
#include "term/signals.h"

namespace {

constexpr int NameTries = 100;

// The named temporary file under way, where the handlers can reach it.
char TemporaryLeaf[NAME_MAX + 1];
std::atomic<int> TemporaryDirectory{-1};

// At exit and by the signals that end the program: async-signal-safe.
void RemoveTemporary()
{
    int in = TemporaryDirectory;
    if (in < 0) return;
    unlinkat(in, TemporaryLeaf, 0);
    TemporaryDirectory = -1;
}

// Keeps errno across what a failure path still has to do.
class ErrnoKept {
public:
    ~ErrnoKept() { errno = saved; }

private:
    int saved = errno;
};

// The file system has no such call or flag (EPERM: how one without hard
// links refuses a link), and another way must be taken.
bool Unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// A directory the program may not read is still one it may write in; only
// it cannot be flushed.
int OpenDirectory(const std::string& name, bool& flushable)
{
    size_t slash = name.rfind('/');
    std::string path = slash == name.npos ? "." : name.substr(0, slash + 1);
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    flushable = fd >= 0;
    if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// A name too long for its directory would be refused only at the end.
bool LeafFits(int directory, const std::string& leaf)
{
    if (leaf.empty()) {
        errno = EISDIR;  // the name of a directory
        return false;
    }
    long longest = fpathconf(directory, _PC_NAME_MAX);
    if (longest < 0 || leaf.size() <= size_t(longest)) return true;
    errno = ENAMETOOLONG;
    return false;
}

void ProcPath(int fd, char (&path)[32])
{
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
}

// A file without a name can be named through /proc, or, by the superuser,
// through its descriptor alone.
bool Nameable(int fd)
{
    char path[32];
    ProcPath(fd, path);
    struct stat status;
    return fstatat(AT_FDCWD, path, &status, AT_SYMLINK_NOFOLLOW) == 0 || geteuid() == 0;
}

// Mode 0666 less the umask, as any new file. -1 when the file system has
// no files without a name, errno left as it said so.
int CreateUnnamed(int directory)
{
    int fd = openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0 && !Nameable(fd)) {
        close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
}

// Only a new regular file can come of it, and no open of it may wait; no
// signal may come between its creation and its remembering.
int CreateTemporary(int directory)
{
    [[maybe_unused]] static bool hooked =
        (std::atexit(RemoveTemporary), OnFatalSignal(RemoveTemporary), true);
    static std::mt19937 draw{std::random_device{}()};
    for (int n = 0; n < NameTries; ++n) {
        char leaf[32];
        std::snprintf(leaf, sizeof leaf, ".tmarten-%08x", unsigned(draw()));
        SignalsHeld held;
        int fd = openat(directory, leaf,
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::memcpy(TemporaryLeaf, leaf, sizeof leaf);
            TemporaryDirectory = directory;
            return fd;
        }
        if (errno != EEXIST) break;
    }
    return -1;
}

// Where rename cannot refuse to replace: a second link, then the temporary
// name goes, or the link is taken back so that no temporary file is left
// beside a saved one.
bool LinkTemporary(int directory, const char* to)
{
    if (linkat(directory, TemporaryLeaf, directory, to, 0) != 0) return false;
    if (unlinkat(directory, TemporaryLeaf, 0) == 0) return true;
    ErrnoKept kept;
    unlinkat(directory, to, 0);
    return false;
}

// Without hard links either, the whole file takes a name that was free a
// moment before: nothing that stands there is replaced, and the name never
// holds less than the whole file.
bool RenameUnlessTaken(int directory, const char* to)
{
    struct stat status;
    if (fstatat(directory, to, &status, AT_SYMLINK_NOFOLLOW) == 0) errno = EEXIST;
    if (errno != ENOENT) return false;
    return renameat(directory, TemporaryLeaf, directory, to) == 0;
}

}  // namespace

NewFile::~NewFile()
{
    if (fd >= 0 || temporary) fail();
    if (directory >= 0) close(directory);
}

bool NewFile::fail()
{
    if (error == 0) error = errno;
    if (fd >= 0) close(fd);
    fd = -1;
    if (temporary) RemoveTemporary();
    temporary = false;
    return false;
}

bool NewFile::create(const std::string& name)
{
    directory = OpenDirectory(name, flushable);
    leaf = name.substr(name.rfind('/') + 1);
    if (directory < 0 || !LeafFits(directory, leaf)) return fail();
    fd = CreateUnnamed(directory);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        fd = CreateTemporary(directory);
        temporary = fd >= 0;
    }
    return fd >= 0 || fail();
}

bool NewFile::write(const char* bytes, size_t count)
{
    while (fd >= 0 && count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail();
        bytes += n;
        count -= size_t(n);
    }
    return fd >= 0;
}

bool NewFile::commit()
{
    if (fd < 0) return false;
    if (fsync(fd) != 0 || !(temporary ? nameTemporary() : nameUnnamed())) return fail();
    if (flushDirectory()) return true;
    // Not known to be kept: it must not pass for a saved file.
    error = errno;
    unlinkat(directory, leaf.c_str(), 0);
    return false;
}

// linkat never replaces what stands under the name.
bool NewFile::nameUnnamed()
{
    char path[32];
    ProcPath(fd, path);
    if (linkat(AT_FDCWD, path, directory, leaf.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
        (errno != ENOENT || linkat(fd, "", directory, leaf.c_str(), AT_EMPTY_PATH) != 0))
        return false;
    if (close(std::exchange(fd, -1)) == 0) return true;
    ErrnoKept kept;
    unlinkat(directory, leaf.c_str(), 0);
    return false;
}

bool NewFile::nameTemporary()
{
    if (close(std::exchange(fd, -1)) != 0) return false;
    const char* to = leaf.c_str();
    bool named = renameat2(directory, TemporaryLeaf, directory, to, RENAME_NOREPLACE) == 0 ||
                 (Unsupported(errno) && (LinkTemporary(directory, to) ||
                                         (Unsupported(errno) && RenameUnlessTaken(directory, to))));
    if (!named) return false;
    TemporaryDirectory = -1;
    temporary = false;
    return true;
}

// A file system that cannot flush a directory (EINVAL) is left to itself.
bool NewFile::flushDirectory()
{
    return !flushable || fsync(directory) == 0 || errno == EINVAL;
}

bool FileExists(const std::string& name)
{
    struct stat status;
    return lstat(name.c_str(), &status) == 0;
}
