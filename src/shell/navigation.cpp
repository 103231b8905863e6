// The interactive mode: the screen set-up, the address prompt that insists
// on a valid locator, and the navigation loop that fetches, searches,
// downloads or refuses each locator and hands it to the viewer of its type.
#include "shell/navigation.h"

#include <string>

#include "common/state.h"
#include "common/url.h"
#include "net/fetch.h"
#include "ui/frame.h"
#include "ui/message.h"
#include "ui/prompt.h"
#include "term/terminal.h"
#include "shell/history.h"
#include "shell/quit.h"
#include "shell/save.h"
#include "shell/watch.h"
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

void SetUpScreen()
{
    WaitKey(250);
    UpdateScreenSize();
    if (ScreenLayout().tooSmall()) WriteText(TooSmallText, true);
    SetColors(7, 0);
    ClearScreen();
    ClearWorkArea();
    SetFrameAddress(CurrentURL);
    DrawScreenFrame();
}

// Tab in the address prompt keeps the page shown: the next pass shows it
// again, held in FileBuffer, and it is not recorded.
void KeepPage()
{
    HistoryMark = DoNotHistorize;
    SkipView = true;
}

// The address prompt for a locator the user types: what is typed and
// confirmed with Enter is always fetched, even after an earlier step that
// had nothing to show; only Tab keeps the page held in FileBuffer.
std::string AskForTypedURL(const std::string& initial)
{
    PromptResult typed = AskForURL(initial, CurrentURL, UserConfirmsQuit);
    if (typed.outcome == PromptOutcome::Quit) QuitConfirmed();
    if (typed.outcome == PromptOutcome::Cancelled) KeepPage();
    else SkipView = false;
    return typed.text;
}

void FetchForViewer(const std::string& query)
{
    FetchResult fetched = FetchForStep(CurrentURL, query);
    if (fetched.outcome == FetchOutcome::TooLarge)
        ShowMessage(TooLargeText + "\n" + ShowInterruptedText, -1);
    else if (fetched.outcome == FetchOutcome::Interrupted)
        ShowMessage(ShowInterruptedText, -1);
}

void Search()
{
    if (QueryText.empty()) QueryText = AskQuery();
    if (QueryText == EscapeText) {
        // The Escape text must reach neither History nor a later search.
        QueryText.clear();
        ShowMessage(QueryAbortedText, 1000);
        HistoryMark = DoNotHistorize;
        SkipView = true;
        return;
    }
    FetchForViewer(QueryText);
}

void Download()
{
    SaveToFile = AskDownloadFileName();
    if (SaveToFile.empty() || SaveToFile == EscapeText) {
        ShowMessage(DownloadAbortedText, 1000);
        SkipView = true;
        return;
    }
    if (FileExists(SaveToFile)) {
        ShowMessage(FileExistsText, -1);
        SkipView = true;
        return;
    }
    SaveResult saved = DownloadToFile(SaveToFile, CurrentURL);
    switch (saved.outcome) {
    case SaveOutcome::Saved: ShowMessage(DownloadedText, -1); break;
    case SaveOutcome::NotWritten: ShowMessage(SaveFailedText, -1); break;
    case SaveOutcome::Interrupted: ShowMessage(SaveInterruptedText, -1); break;
    case SaveOutcome::NotFetched: break;  // the fetch has said why
    }
}

void ActOnType(const std::string& type)
{
    if (type == "0" || type == "1" || type == "h") {
        FetchForViewer("");
    } else if (type == "7") {
        Search();
    } else if (type == "2" || type == "8") {
        ShowMessage(UnhandledText, -1);
        SkipView = true;
    } else {
        Download();
    }
}

void ShowResource(const std::string& type)
{
    std::string_view page(FileBuffer.data(), FileSize);
    if (SkipView) RecoverFromSkip();
    else if (type == "1" || type == "7") ActOnChoice(BrowseMenu(page, CurrentURL, UserConfirmsQuit));
    else if (type == "0") ActOnChoice(ReadText(page, CurrentURL, UserConfirmsQuit));
    else if (type == "h") ActOnChoice(ReadHtml(page, CurrentURL, UserConfirmsQuit));
    else RecoverFromSkip();
}

void RecordPageLeft()
{
    if (HistoryMark == DoNotHistorize) {
        HistoryMark.clear();
    } else {
        PushHistory(CurrentURL, QueryText);
        QueryText.clear();
    }
}

void RunPass()
{
    CurrentURL = NormalizeUrl(CurrentURL);
    SetFrameAddress(CurrentURL);
    NextURL.clear();
    std::string type = GetUrlPart(CurrentURL, "GopherType");
    if (IsNonGopherLink(CurrentURL)) {
        ShowMessage(NonGopherText, -1);
        SkipView = true;
    } else {
        ActOnType(type);
    }
    DrainKeys();
    ShowResource(type);
    NextURL = PromptUntilValid(NextURL);
    RecordPageLeft();
    CurrentURL = NextURL;
    SetFrameAddress(CurrentURL);
}

}  // namespace

std::string PromptUntilValid(std::string locator)
{
    while (!IsValidUrl(locator)) {
        if (!FirstPrompt) ShowMessage(WrongUrlText, 1500);
        FirstPrompt = false;
        ClearWorkArea();
        locator = AskForTypedURL(locator);
    }
    return locator;
}

void RecoverFromSkip()
{
    DrainKeys();
    if (!History[1].empty()) {
        GoBack();
    } else {
        ClearWorkArea();
        NextURL = AskForTypedURL(CurrentURL);
    }
}

void ActOnChoice(const ViewerChoice& choice)
{
    switch (choice.action) {
    case ViewerAction::Follow: NextURL = choice.locator; break;
    case ViewerAction::Back: GoBack(); break;
    case ViewerAction::Reload:
        HistoryMark = DoNotHistorize;
        NextURL = CurrentURL;
        break;
    case ViewerAction::StayOnPage:
        KeepPage();
        NextURL = CurrentURL;
        break;
    case ViewerAction::Quit: QuitConfirmed();
    case ViewerAction::None: break;
    }
}

void RunInteractive()
{
    SetUpScreen();
    CurrentURL = PromptUntilValid(CurrentURL);
    SetFrameAddress(CurrentURL);
    for (;;) RunPass();
}
