// RunBatchDownload: the --saveto= run, from the checks on the file name and
// the locator to the one line that reports the outcome and the exit code.
#include "shell/batch.h"

#include <cstdlib>

#include "common/state.h"
#include "common/url.h"
#include "net/fetch.h"
#include "screen/terminal.h"
#include "shell/save.h"

namespace {

[[noreturn]] void EndBatch(const std::string& line, int code)
{
    WriteText(line, true);
    RestoreTerminal();
    std::exit(code);
}

}  // namespace

void RunBatchDownload(const std::string& target)
{
    BatchMode = true;
    SaveToFile = TrimSpaces(target);
    if (SaveToFile.empty())
        EndBatch("Please specify a valid filename to the \"--saveto=\" parameter.", 1);
    if (FileExists(SaveToFile))
        EndBatch("The specified file already exists. Please specify another one.", 1);
    if (!IsValidUrl(CurrentURL)) EndBatch("The specified gopher URL is invalid.", 1);
    if (!ProxyHost.empty() && ProxyPort == 0) ProxyPort = 8080;
    FetchResource(GetUrlPart(CurrentURL, "server"), RoundedNumber(GetUrlPart(CurrentURL, "port")),
                  GetUrlPart(CurrentURL, "selector"), "");
    // A host not found leaves nothing fetched, and a cut transfer only part
    // of the resource: neither may pass for the file.
    if (SkipView) EndBatch("An error condition occurred.", 1);
    if (FetchInterrupted) EndBatch("The transfer was interrupted. Nothing was saved.", 1);
    if (SaveBufferToFile(SaveToFile)) EndBatch("An error condition occurred.", 1);
    EndBatch("The file has been saved successfully.", 0);
}
