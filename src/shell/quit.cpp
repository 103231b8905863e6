#include "shell/quit.h"

#include <cstdlib>

#include "common/state.h"
#include "ui/message.h"
#include "term/terminal.h"
#include "ui/wait.h"

namespace {

const std::string QuitQuestionText = "You are going to quit the gopherspace!\nAre you sure? [Y/N]";

[[noreturn]] void EndProgram(const std::string& message, int code)
{
    // The farewell is still drawn in the program's colours; giving the
    // terminal back then resets them for the shell's prompt.
    SetColors(7, 0);
    ClearScreen();
    WriteText(message, true);
    if (code == 1 && !History[1].empty()) WriteText("Last visited gopher site: " + History[1], true);
    RestoreTerminal();
    std::exit(code);
}

}  // namespace

bool UserConfirmsQuit()
{
    std::string key = AskInMessage(QuitQuestionText);
    if (key == "y" || key == "Y") return true;
    RedrawShown();
    return false;
}

void QuitProgram(std::string message)
{
    if (!message.empty()) EndProgram(message, 1);
    if (UserConfirmsQuit()) QuitConfirmed();
}

void QuitConfirmed() { EndProgram("See you later!", 0); }
