/*
 * Drives a page through one loop: take the screen's size, draw the frame, lay out rows until the
 * page is ready, draw it, wait for a key and let the page act on it. Layout goes on during the
 * wait until the text is done. An action other than None ends the loop and goes to the caller.
 */
#include "view/viewer.h"

#include <utility>

#include "common/clock.h"
#include "term/terminal.h"
#include "ui/help.h"
#include "ui/message.h"
#include "ui/wait.h"

namespace {

ViewerChoice ChoiceOfPrompt(const PromptResult& typed)
{
    switch (typed.outcome) {
    case PromptOutcome::Entered: return {ViewerAction::Follow, typed.text};
    case PromptOutcome::Cancelled: return {ViewerAction::StayOnPage, ""};
    case PromptOutcome::Quit: break;
    }
    return {ViewerAction::Quit, ""};
}

// Lays out until the page is ready to be drawn or all is laid out (true),
// or until a key is pending (false).
bool LayOut(ViewerPage& page)
{
    // A page short of a full screen may never be ready, so finished layout also ends the loop, but
    // only after ready() has had one more call to settle the page's place.
    for (bool done = page.laidOut(); !page.ready();) {
        if (done) return true;
        done = page.stretch();
        if (!done && !page.ready() && KeyPending()) return false;
    }
    return true;
}

// The page at the screen's size, drawn once what it shows is laid out:
// false when a key came first.
bool Drawn(ViewerPage& page)
{
    page.resize();
    page.frame();
    if (!LayOut(page)) return false;
    page.draw();
    return true;
}

}  // namespace

bool ViewerPage::layOutAll()
{
    // The assignment yields true, so its negation returns false while the mark makes RunViewer
    // fetch the pending key before it draws again.
    return finish([] { return KeyPending(); }) || !(interrupted = true);
}

ViewerChoice RunViewer(ViewerPage& page, const QuitQuestion& quits)
{
    ShownLayer shown([&] { Drawn(page); });
    auto meanwhile = [&] {
        if (page.stretch()) return Work::Done;
        return page.news() ? Work::Shown : Work::More;
    };
    for (std::string key;;) {
        if (key.empty()) {
            if (!Drawn(page)) {
                key = PendingKey();
                continue;
            }
            key = page.laidOut() ? WaitOnce() : WaitOnce(meanwhile);
            if (key.empty()) continue;
        }
        // Emptying key makes the next pass draw and wait, unless layOutAll was interrupted.
        ViewerChoice choice = page.act(std::exchange(key, ""));
        if (choice.action == ViewerAction::Follow) quits.follow(choice.locator);
        if (choice.action != ViewerAction::None) return choice;
        if (std::exchange(page.interrupted, false)) key = PendingKey();
    }
}

ViewerChoice ViewerCommand(const std::string& key, const std::string& here, double opened,
                           HelpMode help, const QuitQuestion& quits)
{
    if (key == KeyF5) {
        // Opened at 10.0, a page reloads from 10.5 on; F5 at 10.3 only shows the message.
        if (NowSeconds() - opened >= 0.5) return {ViewerAction::Reload, ""};
        ShowMessage("Refreshing rate is limited to 2 times a second maximum. Calm down, speedy!",
                    4000);
    } else if (key == KeyEscape) {
        if (quits()) return {ViewerAction::Quit, ""};
    } else if (key == KeyBackspace) {
        return {ViewerAction::Back, ""};
    } else if (key == KeyTab) {
        return ChoiceOfPrompt(AskForURL(here, here, quits));
    } else if (key == KeyF1) {
        ShowHelp(help);
    }
    return {};
}

std::string_view WithoutByteOrderMark(std::string_view page)
{
    // A page under three bytes gives a shorter substr, which never matches.
    if (page.substr(0, 3) == "\xef\xbb\xbf") page.remove_prefix(3);
    return page;
}
