// The interactive mode: the screen set-up, the address prompt that insists
// on a valid locator, and the navigation loop, which takes the step of each
// locator (step.h), hands the page to the viewer of its type and acts on
// what the pass decided.
#include "shell/navigation.h"

#include <string>

#include "common/url.h"
#include "term/terminal.h"
#include "ui/frame.h"
#include "ui/message.h"
#include "ui/prompt.h"
#include "shell/banner.h"
#include "shell/history.h"
#include "shell/quit.h"
#include "shell/step.h"
#include "view/html.h"
#include "view/menu.h"
#include "view/text.h"

namespace {

const std::string WrongUrlText = "Wrong URL! Please specify a valid URL and try again.";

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
    ShowingPage(session);
    auto following = [&](const std::string& locator) { AskBeforeFollowing(session, locator); };
    QuitQuestion questions(UserConfirmsQuit, following);
    return ActOnChoice(session, view(session.page(), session.CurrentURL, questions));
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
    PassDecision step = TakeStep(session, type, held);
    DrainKeys();
    if (step.settled) return step;
    return PromptUntilValid(session, ShowResource(session, type, step));
}

void ActOnDecision(Session& session, const PassDecision& decided)
{
    session.NextURL = decided.next;
    if (decided.record) RecordPageLeft(session, session.CurrentURL, session.QueryText);
    session.QueryText = decided.query;
    session.CurrentURL = session.NextURL;
    SetFrameAddress(session.CurrentURL);
}

void RunInteractive(Session& session)
{
    PrintBanner();
    SetUpScreen(session);
    // The start-up prompt gives the first locator only: no page is shown
    // yet for the rest of what it decided to concern.
    session.CurrentURL = PromptUntilValid(session, Follow(session.CurrentURL)).next;
    SetFrameAddress(session.CurrentURL);
    for (bool held = false;;) {
        PassDecision decided = RunPass(session, held);
        ActOnDecision(session, decided);
        held = decided.showHeld;
    }
}
