#include "shell/step.h"

#include <string>
#include <utility>

#include "common/url.h"
#include "ui/message.h"
#include "ui/prompt.h"
#include "shell/fetching.h"
#include "shell/history.h"
#include "shell/save.h"

namespace {

const std::string NonGopherText =
    "You clicked on a non-gopher URL link. Tallowmarten do not support such links.\n"
    "Please use a client proper to the target protocol.\n\nPress any key...";
const std::string UnhandledText = "Unhandled file type, can't process. Sorry. Press any key...";
const std::string QueryAbortedText = "The query has been aborted!";
const std::string DownloadAbortedText = "The downloading has been aborted!";
const std::string FileExistsText =
    "The specified file already exists! Press any key, and try again.";
const std::string DownloadedText = "The file has been downloaded successfully. Press any key...";
const std::string SaveFailedText =
    "An error condition occurred. The file could not be saved. Press any key...";
const std::string ShowInterruptedText =
    "The transfer was interrupted. Showing what has arrived.\n\nPress any key...";
const std::string TooLargeText =
    "The page is too large to be held whole: only its first 1 GiB is shown.";
const std::string SaveInterruptedText =
    "The transfer was interrupted. The file was not saved. Press any key...";

// The page for a viewer, fetched unless the page held is to be shown.
PassDecision FetchForViewer(Session& session, const std::string& query, bool held)
{
    if (held) return {};
    FetchResult fetched = FetchForStep(session, session.CurrentURL, query, session.intoPage());
    FetchOutcome outcome = fetched.outcome;
    if (outcome == FetchOutcome::GaveUp && session.OnScreen.any) return BackToShownPage(session);
    if (NothingFetched(fetched)) return Skipped(session, false);
    // Given up before any page was shown, there is none to go back to: the
    // empty page shows what arrived.
    if (outcome == FetchOutcome::TooLarge)
        ShowMessage(TooLargeText + "\n" + ShowInterruptedText, -1);
    else if (outcome == FetchOutcome::Interrupted || outcome == FetchOutcome::GaveUp)
        ShowMessage(ShowInterruptedText, -1);
    return {};
}

// What the step of an item type does.
enum class StepKind { View, Search, Unhandled, Download };

StepKind StepOf(const std::string& type)
{
    if (type == "0" || type == "1" || type == "h") return StepKind::View;
    if (type == "7") return StepKind::Search;
    if (type == "2" || type == "8") return StepKind::Unhandled;
    return StepKind::Download;
}

// What was answered for CurrentURL while the page that led to it was
// shown, or else what the user answers now.
std::string Answered(Session& session, std::string Prepared::*answer, std::string (*ask)())
{
    Prepared asked = std::exchange(session.Asked, {});
    return asked.locator == session.CurrentURL ? asked.*answer : ask();
}

PassDecision Search(Session& session, bool held)
{
    if (session.QueryText.empty())
        session.QueryText = Answered(session, &Prepared::words, AskQuery);
    if (session.QueryText == EscapeText) {
        // The Escape text must reach neither History nor a later search.
        session.QueryText.clear();
        ShowMessage(QueryAbortedText, 1000);
        return Skipped(session, false);
    }
    return FetchForViewer(session, session.QueryText, held);
}

// A download always fetches; the pass then goes back, fetching the page
// before it again, or asks. Given up before its connection, it goes back to
// the page on screen as if its link had not been followed.
PassDecision Downloaded(Session& session, const SaveResult& saved)
{
    switch (saved.outcome) {
    case SaveOutcome::GaveUp:
        ShowMessage(DownloadAbortedText, 1000);
        return session.OnScreen.any ? BackToShownPage(session) : Skipped(session, true);
    case SaveOutcome::Saved: ShowMessage(DownloadedText, -1); break;
    case SaveOutcome::NotWritten: ShowMessage(SaveFailedText, -1); break;
    case SaveOutcome::Interrupted: ShowMessage(SaveInterruptedText, -1); break;
    case SaveOutcome::NotFetched: return Skipped(session, false);  // the fetch has said why
    }
    return {};
}

PassDecision Download(Session& session)
{
    session.SaveToFile = Answered(session, &Prepared::file, AskDownloadFileName);
    if (session.SaveToFile.empty() || session.SaveToFile == EscapeText) {
        ShowMessage(DownloadAbortedText, 1000);
        return Skipped(session, true);
    }
    if (FileExists(session.SaveToFile)) {
        ShowMessage(FileExistsText, -1);
        return Skipped(session, true);
    }
    return Downloaded(session, DownloadToFile(session, session.SaveToFile, session.CurrentURL));
}

PassDecision ActOnType(Session& session, const std::string& type, bool held)
{
    switch (StepOf(type)) {
    case StepKind::View: return FetchForViewer(session, "", held);
    case StepKind::Search: return Search(session, held);
    case StepKind::Unhandled: break;
    case StepKind::Download: return Download(session);
    }
    ShowMessage(UnhandledText, -1);
    return Skipped(session, true);
}

}  // namespace

void AskBeforeFollowing(Session& session, const std::string& locator)
{
    std::string next = NormalizeUrl(locator);
    session.Asked = {};
    if (!IsValidUrl(next) || IsNonGopherLink(next)) return;
    StepKind kind = StepOf(GetUrlPart(next, "GopherType"));
    if (kind == StepKind::Search) session.Asked = {next, AskQuery(), ""};
    if (kind == StepKind::Download) session.Asked = {next, "", AskDownloadFileName()};
}

PassDecision TakeStep(Session& session, const std::string& type, bool held)
{
    PassDecision step;
    if (IsNonGopherLink(session.CurrentURL)) {
        ShowMessage(NonGopherText, -1);
        step = Skipped(session, true);
    } else {
        step = ActOnType(session, type, held);
    }
    session.Asked = {};  // an answer is for the step right after it only
    return step;
}
