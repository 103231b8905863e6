// Downloads that stream the bytes of a fetch into a new file, or to
// standard output, as they arrive.
#include "shell/save.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "shell/fetching.h"

namespace {

// Every byte to fd, a full pipe waited for; false, errno set, on a failure.
bool WriteAll(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        // A full non-blocking descriptor: poll sleeps without a time limit until there is room,
        // and the same bytes are tried again, since neither bytes nor count has moved.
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

SaveResult DownloadToFile(Session& session, const std::string& name, const std::string& locator)
{
    // Created before the fetch, so a name that cannot be written costs no connection. Each return
    // before commit leaves it to the destructor to discard the partial file.
    NewFile file;
    if (!file.create(name)) return {SaveOutcome::NotWritten, file.error};
    ByteSink sink = [&](const char* bytes, size_t count) { return file.write(bytes, count); };
    FetchResult fetched = FetchForStep(session, locator, "", {nullptr, nullptr, sink});
    if (fetched.outcome == FetchOutcome::GaveUp) return {SaveOutcome::GaveUp, 0};
    if (NothingFetched(fetched)) return {SaveOutcome::NotFetched, 0};
    // Looked at before the fetch's own outcome, so that a failed write is reported with its errno
    // and not as an interrupted transfer.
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
        // Kept at once, because later calls may change errno before the fetch returns.
        error = errno;
        return false;
    };
    FetchResult fetched = FetchForStep(session, locator, "", {nullptr, nullptr, sink});
    if (NothingFetched(fetched)) return {SaveOutcome::NotFetched, 0};
    if (error != 0) return {SaveOutcome::NotWritten, error};
    if (fetched.outcome != FetchOutcome::Done) return {SaveOutcome::Interrupted, fetched.error};
    // close can still report a write error, so the result is Saved only after it succeeds; the
    // caller's descriptor is used up by then.
    if (close(fd) != 0) return {SaveOutcome::NotWritten, errno};
    return {SaveOutcome::Saved, 0};
}
