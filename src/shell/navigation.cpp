// The interactive mode: the screen set-up, the address prompt that insists
// on a valid locator, and the navigation loop that fetches, searches,
// downloads or refuses each locator and hands it to the viewer of its type.
#include "shell/navigation.h"

#include <string>

#include "common/url.h"
#include "term/terminal.h"
#include "ui/frame.h"
#include "ui/message.h"
#include "ui/prompt.h"
#include "shell/fetching.h"
#include "shell/history.h"
#include "shell/quit.h"
#include "shell/save.h"
#include "view/html.h"
#include "view/menu.h"
#include "view/text.h"

namespace {

const std::string WrongUrlText = "Wrong URL! Please specify a valid URL and try again.";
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

void SetUpScreen(const Session& session)
{
    WaitKey(250);
    UpdateScreenSize();
    if (ScreenLayout().tooSmall()) WriteText(TooSmallText, true);
    SetColors(7, 0);
    ClearScreen();
    ClearWorkArea();
    SetFrameAddress(session.CurrentURL);
    DrawScreenFrame();
}

// A step with nothing new to show: the pass goes back or asks, and the next
// one shows the page held. Unrecorded, the page keeps its query words.
PassDecision Skipped(const Session& session, bool record)
{
    return {"", record ? "" : session.QueryText, record, true};
}

// A new page, and the page left recorded.
PassDecision Follow(const std::string& locator) { return {locator, "", true, false}; }

// The page shown stays, unrecorded: shown again as held, or fetched again.
PassDecision Stay(const Session& session, bool held)
{
    return {session.CurrentURL, session.QueryText, false, held};
}

// The address prompt for a locator the user types: what is typed and
// confirmed with Enter is always fetched, even after an earlier step that
// had nothing to show; only Tab keeps the page held.
PassDecision AskForTypedURL(Session& session, const std::string& initial, PassDecision decided)
{
    PromptResult typed = AskForURL(initial, session.CurrentURL, UserConfirmsQuit);
    if (typed.outcome == PromptOutcome::Quit) QuitConfirmed();
    if (typed.outcome == PromptOutcome::Cancelled) return Stay(session, true);
    decided.next = typed.text;
    decided.showHeld = false;
    return decided;
}

// The page for a viewer, fetched unless the page held is to be shown.
PassDecision FetchForViewer(Session& session, const std::string& query, bool held)
{
    if (held) return {};
    FetchResult fetched = FetchForStep(session, session.CurrentURL, query, session.intoPage());
    if (NothingFetched(fetched)) return Skipped(session, false);
    if (fetched.outcome == FetchOutcome::TooLarge)
        ShowMessage(TooLargeText + "\n" + ShowInterruptedText, -1);
    else if (fetched.outcome == FetchOutcome::Interrupted)
        ShowMessage(ShowInterruptedText, -1);
    return {};
}

PassDecision Search(Session& session, bool held)
{
    if (session.QueryText.empty()) session.QueryText = AskQuery();
    if (session.QueryText == EscapeText) {
        // The Escape text must reach neither History nor a later search.
        session.QueryText.clear();
        ShowMessage(QueryAbortedText, 1000);
        return Skipped(session, false);
    }
    return FetchForViewer(session, session.QueryText, held);
}

// A download always fetches; the pass then goes back, fetching the page
// before it again, or asks.
PassDecision Downloaded(const Session& session, const SaveResult& saved)
{
    switch (saved.outcome) {
    case SaveOutcome::Saved: ShowMessage(DownloadedText, -1); break;
    case SaveOutcome::NotWritten: ShowMessage(SaveFailedText, -1); break;
    case SaveOutcome::Interrupted: ShowMessage(SaveInterruptedText, -1); break;
    case SaveOutcome::NotFetched: return Skipped(session, false);  // the fetch has said why
    }
    return {};
}

PassDecision Download(Session& session)
{
    session.SaveToFile = AskDownloadFileName();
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
    if (type == "0" || type == "1" || type == "h") return FetchForViewer(session, "", held);
    if (type == "7") return Search(session, held);
    if (type == "2" || type == "8") {
        ShowMessage(UnhandledText, -1);
        return Skipped(session, true);
    }
    return Download(session);
}

using Viewer = ViewerChoice (*)(std::string_view, const std::string&, const QuitQuestion&);

Viewer ViewerOf(const std::string& type)
{
    if (type == "1" || type == "7") return BrowseMenu;
    if (type == "0") return ReadText;
    if (type == "h") return ReadHtml;
    return nullptr;  // a download
}

PassDecision ShowResource(Session& session, const std::string& type, const PassDecision& step)
{
    Viewer view = ViewerOf(type);
    if (step.showHeld || !view) return RecoverFromSkip(session, step);
    return ActOnChoice(session, view(session.page(), session.CurrentURL, UserConfirmsQuit));
}

}  // namespace

PassDecision PromptUntilValid(Session& session, PassDecision decided)
{
    while (!IsValidUrl(decided.next)) {
        if (!session.FirstPrompt) ShowMessage(WrongUrlText, 1500);
        session.FirstPrompt = false;
        ClearWorkArea();
        decided = AskForTypedURL(session, decided.next, decided);
    }
    return decided;
}

PassDecision RecoverFromSkip(Session& session, const PassDecision& step)
{
    DrainKeys();
    if (session.History.empty()) {
        ClearWorkArea();
        return AskForTypedURL(session, session.CurrentURL, step);
    }
    // After a step with nothing to show, the page gone back to is the one
    // held, shown without a fetch.
    PassDecision back = GoBack(session);
    back.showHeld = step.showHeld;
    return back;
}

PassDecision ActOnChoice(Session& session, const ViewerChoice& choice)
{
    switch (choice.action) {
    case ViewerAction::Follow: return Follow(choice.locator);
    case ViewerAction::Back: return GoBack(session);
    case ViewerAction::Reload: return Stay(session, false);
    case ViewerAction::StayOnPage: return Stay(session, true);
    case ViewerAction::Quit: QuitConfirmed();
    case ViewerAction::None: break;
    }
    return {};
}

PassDecision RunPass(Session& session, bool held)
{
    session.CurrentURL = NormalizeUrl(session.CurrentURL);
    SetFrameAddress(session.CurrentURL);
    std::string type = GetUrlPart(session.CurrentURL, "GopherType");
    PassDecision step;
    if (IsNonGopherLink(session.CurrentURL)) {
        ShowMessage(NonGopherText, -1);
        step = Skipped(session, true);
    } else {
        step = ActOnType(session, type, held);
    }
    DrainKeys();
    return PromptUntilValid(session, ShowResource(session, type, step));
}

void ActOnDecision(Session& session, const PassDecision& decided)
{
    session.NextURL = decided.next;
    if (decided.record) PushHistory(session.History, session.CurrentURL, session.QueryText);
    session.QueryText = decided.query;
    session.CurrentURL = session.NextURL;
    SetFrameAddress(session.CurrentURL);
}

void RunInteractive(Session& session)
{
    SetUpScreen(session);
    // The start-up prompt gives the first locator; nothing it decided
    // besides concerns a page, as none is shown yet.
    session.CurrentURL = PromptUntilValid(session, Follow(session.CurrentURL)).next;
    SetFrameAddress(session.CurrentURL);
    for (bool held = false;;) {
        PassDecision decided = RunPass(session, held);
        ActOnDecision(session, decided);
        held = decided.showHeld;
    }
}
