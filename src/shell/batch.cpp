// RunBatchDownload: the --saveto= run, from the checks on the file name and
// the locator to the one line that reports the outcome and the exit code.
#include "shell/batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/url.h"
#include "term/terminal.h"
#include "shell/banner.h"
#include "shell/save.h"

namespace {

// The target that means standard output.
const std::string Output = "-";

[[noreturn]] void EndBatch(const std::string& line, int code, int error = 0)
{
    WriteText(line, true);
    RestoreTerminal();
    if (error != 0) std::fprintf(stderr, "%s\n", std::strerror(error));
    std::exit(code);
}

// Why nothing can be saved, before anything is fetched; nullptr when all is well.
const char* Refusal(const Session& session)
{
    const std::string& target = session.SaveToFile;
    if (target.empty()) return "Please specify a valid filename to the \"--saveto=\" parameter.";
    if (target != Output && FileExists(target))
        return "The specified file already exists. Please specify another one.";
    if (!IsValidUrl(session.CurrentURL)) return "The specified gopher URL is invalid.";
    return nullptr;
}

// Standard output, kept for the resource alone: from here on the program's
// own lines, the banner first, go to standard error.
int TakeStandardOutput()
{
    int resource = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (resource < 0 || dup2(2, 1) < 0) EndBatch("An error condition occurred.", 1, errno);
    return resource;
}

[[noreturn]] void EndWith(const SaveResult& saved, bool to_output)
{
    switch (saved.outcome) {
    case SaveOutcome::Saved: EndBatch("The file has been saved successfully.", 0);
    case SaveOutcome::Interrupted:
    case SaveOutcome::GaveUp:  // nothing gives up in batch mode
        EndBatch(to_output ? "The transfer was interrupted. The output is incomplete."
                           : "The transfer was interrupted. Nothing was saved.",
                 1, saved.error);
    // A host not found leaves nothing fetched: that may not pass for the file.
    case SaveOutcome::NotFetched:
    case SaveOutcome::NotWritten: break;
    }
    EndBatch("An error condition occurred.", 1, saved.error);
}

}  // namespace

void RunBatchDownload(Session& session, const std::string& target)
{
    session.BatchMode = true;
    // Nothing is drawn and no key is read: the terminal is given back at
    // once (to a pager that shares it too) and the lines are a stream.
    RestoreTerminal();
    session.SaveToFile = TrimSpaces(target);
    bool to_output = session.SaveToFile == Output;
    int output = to_output ? TakeStandardOutput() : -1;
    PrintBanner();
    if (const char* refusal = Refusal(session)) EndBatch(refusal, 1);
    const std::string& locator = session.CurrentURL;
    EndWith(to_output ? DownloadToOutput(session, output, locator)
                      : DownloadToFile(session, session.SaveToFile, locator),
            to_output);
}
