// RunBatchDownload: the --saveto= run, from the checks on the file name and
// the locator to the one line that reports the outcome and the exit code.
#include "shell/batch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/url.h"
#include "term/terminal.h"
#include "shell/save.h"

namespace {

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
    if (session.SaveToFile.empty())
        return "Please specify a valid filename to the \"--saveto=\" parameter.";
    if (FileExists(session.SaveToFile))
        return "The specified file already exists. Please specify another one.";
    if (!IsValidUrl(session.CurrentURL)) return "The specified gopher URL is invalid.";
    return nullptr;
}

}  // namespace

void RunBatchDownload(Session& session, const std::string& target)
{
    session.BatchMode = true;
    session.SaveToFile = TrimSpaces(target);
    if (const char* refusal = Refusal(session)) EndBatch(refusal, 1);
    if (!session.Proxy.host.empty() && session.Proxy.port == 0) session.Proxy.port = 8080;
    SaveResult saved = DownloadToFile(session, session.SaveToFile, session.CurrentURL);
    switch (saved.outcome) {
    case SaveOutcome::Saved: EndBatch("The file has been saved successfully.", 0);
    case SaveOutcome::Interrupted:
    case SaveOutcome::GaveUp:  // nothing gives up in batch mode
        EndBatch("The transfer was interrupted. Nothing was saved.", 1, saved.error);
    // A host not found leaves nothing fetched: that may not pass for the file.
    case SaveOutcome::NotFetched:
    case SaveOutcome::NotWritten: break;
    }
    EndBatch("An error condition occurred.", 1, saved.error);
}
