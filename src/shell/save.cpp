// NewFile, and downloads that stream the bytes of a fetch into one, or to
// standard output, as they arrive.
#include "shell/save.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "common/unfinished.h"
#include "shell/fetching.h"

namespace {

constexpr int NameTries = 100;

std::string DirectoryOf(const std::string& name)
{
    return name.substr(0, name.rfind('/') + 1);
}

std::string TemporaryName(const std::string& name)
{
    static std::mt19937 draw{std::random_device{}()};
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", unsigned(draw()));
    return DirectoryOf(name) + ".tmarten-" + suffix;
}

// So that the new name outlasts a power loss as the bytes do. A directory
// the program may not read, or a file system that cannot flush one
// (EINVAL), is left to the system.
bool FlushDirectoryOf(const std::string& name)
{
    std::string directory = DirectoryOf(name);
    int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    bool flushed = fsync(fd) == 0 || errno == EINVAL;
    int error = errno;
    close(fd);
    errno = error;
    return flushed;
}

// A name too long for its directory would be refused only at the end.
bool NameFits(const std::string& name)
{
    std::string directory = DirectoryOf(name);
    long longest = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    if (longest < 0 || name.size() - directory.size() <= size_t(longest)) return true;
    errno = ENAMETOOLONG;
    return false;
}

// Every byte to fd, a full pipe waited for; false, errno set, on a failure.
bool WriteAll(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd writable{fd, POLLOUT, 0};
            poll(&writable, 1, -1);
            continue;
        }
        if (n <= 0) return false;
        bytes += n;
        count -= size_t(n);
    }
    return true;
}

}  // namespace

NewFile::~NewFile()
{
    if (fd >= 0) close(fd);
    if (!temporary.empty()) RemoveUnfinishedFile();
}

bool NewFile::fail()
{
    if (error == 0) error = errno;
    if (fd >= 0) close(fd);
    fd = -1;
    if (!temporary.empty()) RemoveUnfinishedFile();
    temporary.clear();
    return false;
}

bool NewFile::create(const std::string& target)
{
    name = target;
    if (!NameFits(name)) return fail();
    for (int n = 0; n < NameTries && fd < 0; ++n) {
        std::string candidate = TemporaryName(name);
        fd = CreateUnfinishedFile(candidate);
        if (fd >= 0) temporary = candidate;
        else if (errno != EEXIST) break;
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
    if (fsync(fd) != 0) return fail();
    int closing = close(fd);
    fd = -1;
    if (closing != 0 || !NameUnfinishedFile(name)) return fail();
    temporary.clear();
    if (FlushDirectoryOf(name)) return true;
    // Not known to be kept: it must not pass for a saved file.
    error = errno;
    unlink(name.c_str());
    return false;
}

bool FileExists(const std::string& name)
{
    struct stat status;
    return lstat(name.c_str(), &status) == 0;
}

SaveResult DownloadToFile(Session& session, const std::string& name, const std::string& locator)
{
    NewFile file;
    if (!file.create(name)) return {SaveOutcome::NotWritten, file.error};
    ByteSink sink = [&](const char* bytes, size_t count) { return file.write(bytes, count); };
    FetchResult fetched = FetchForStep(session, locator, "", {nullptr, nullptr, sink});
    if (fetched.outcome == FetchOutcome::GaveUp) return {SaveOutcome::GaveUp, 0};
    if (NothingFetched(fetched)) return {SaveOutcome::NotFetched, 0};
    if (file.error != 0) return {SaveOutcome::NotWritten, file.error};
    if (fetched.outcome != FetchOutcome::Done) return {SaveOutcome::Interrupted, fetched.error};
    if (!file.commit()) return {SaveOutcome::NotWritten, file.error};
    return {SaveOutcome::Saved, 0};
}

SaveResult DownloadToOutput(Session& session, int fd, const std::string& locator)
{
    int error = 0;
    ByteSink sink = [&](const char* bytes, size_t count) {
        if (WriteAll(fd, bytes, count)) return true;
        error = errno;
        return false;
    };
    FetchResult fetched = FetchForStep(session, locator, "", {nullptr, nullptr, sink});
    if (NothingFetched(fetched)) return {SaveOutcome::NotFetched, 0};
    if (error != 0) return {SaveOutcome::NotWritten, error};
    if (fetched.outcome != FetchOutcome::Done) return {SaveOutcome::Interrupted, fetched.error};
    if (close(fd) != 0) return {SaveOutcome::NotWritten, errno};
    return {SaveOutcome::Saved, 0};
}
