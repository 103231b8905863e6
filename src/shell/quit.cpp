#include "shell/quit.h"

#include <cstdlib>

#include "term/terminal.h"
#include "ui/message.h"

namespace {

// last: the newest page of History, named after a failure; "" for none.
[[noreturn]] void EndProgram(const std::string& message, int code, const std::string& last = "")
{
    // The farewell is still drawn in the program's colours; giving the
    // terminal back then resets them for the shell's prompt.
    SetColors(7, 0);
    ClearScreen();
    WriteText(message, true);
    if (!last.empty()) WriteText("Last visited gopher site: " + last, true);
    RestoreTerminal();
    std::exit(code);
}

}  // namespace

void QuitProgram(const Session& session, const std::string& message)
{
    const auto& history = session.History;
    if (!message.empty()) EndProgram(message, 1, history.empty() ? "" : history.front());
    if (UserConfirmsQuit()) QuitConfirmed();
}

void QuitConfirmed() { EndProgram("See you later!", 0); }
