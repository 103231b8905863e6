// Downloading a resource into a new file, byte for byte, as its bytes
// arrive: the file appears under its name only whole (shell/new_file). Or
// to standard output, as they arrive.
#pragma once
#include <string>

#include "shell/new_file.h"
#include "shell/session.h"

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
