#include "view/viewer.h"

#include "common/clock.h"
#include "ui/help.h"
#include "ui/message.h"
#include "term/terminal.h"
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

}  // namespace

std::string NextViewerKey(const std::function<Work()>& meanwhile)
{
    Pause(1);
    return WaitOnce(meanwhile);
}

bool LayOut(const std::function<bool()>& stretch, const std::function<bool()>& ready)
{
    for (bool done = false; !ready();) {
        if (done) return true;
        done = stretch();
        if (!done && !ready() && KeyPending()) return false;
    }
    return true;
}

ViewerChoice ViewerCommand(const std::string& key, const std::string& here, double opened,
                           HelpMode help, const QuitQuestion& quits)
{
    if (key == KeyF5) {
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
