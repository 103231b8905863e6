// Writing a resource to a new file, byte for byte: the bytes go to a
// temporary file beside it, which takes the name only once written whole
// and flushed, the directory flushed after; a failure, an interrupted
// transfer or a signal removes it. Or to standard output, as they arrive.
#pragma once
#include <cstddef>
#include <string>

#include "shell/session.h"

// One at a time: the program's endings know one temporary file.
class NewFile {
public:
    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    // Removes the temporary file unless it took its name.
    ~NewFile();

    // Creates the temporary file in the directory of name: false when that
    // cannot be done (no such directory, no permission).
    bool create(const std::string& name);
    bool write(const char* bytes, size_t count);
    // Flushes and closes the file, which then takes its name unless a file
    // of that name exists by now (that one is never replaced), and flushes
    // the directory, so that the name too outlasts a power loss.
    bool commit();
    int error = 0;  // errno of the first failure

private:
    bool fail();
    std::string name, temporary;
    int fd = -1;
};

// Something stands under that name: a file, a directory, a FIFO, a device,
// a symlink (dangling or not). Looked at, never opened, so no FIFO or
// device can hold the program.
bool FileExists(const std::string& name);

enum class SaveOutcome { Saved, NotWritten, Interrupted, NotFetched, GaveUp };
struct SaveResult {
    SaveOutcome outcome;
    int error;  // errno of the file or of the connection that failed; 0 when none
};
// Fetches the resource of a locator (any type, no query words) into a new
// file of that name as its bytes arrive; the file is created before the
// request is sent, so a name that cannot be written costs no request.
// NotFetched: the host was not found; GaveUp: Escape before the connection
// was made. A failed connection ends the
// program, as every fetch of the shell does. The page held stays as it was.
SaveResult DownloadToFile(Session& session, const std::string& name, const std::string& locator);
// The same into the open descriptor fd (standard output), as the bytes
// arrive, closed at the end: what arrived before a failure stays written.
SaveResult DownloadToOutput(Session& session, int fd, const std::string& locator);
