// The visited locators, newest first, and the endings of the program.
#include "shell/history.h"

#include <algorithm>
#include <cstdlib>

#include "common/state.h"
#include "screen/frame.h"
#include "screen/message.h"
#include "screen/terminal.h"

void PushHistory(const std::string& locator, const std::string& query)
{
    std::string entry = query.empty() ? locator : locator + '\t' + query;
    if (entry == History[1]) return;
    std::move_backward(History + 1, History + 255, History + 256);
    History[1] = std::move(entry);
}

void GoBack()
{
    if (History[1].empty()) {
        ShowMessage("No history available, yet.", 1200);
        HistoryMark = DoNotHistorize;
        NextURL = CurrentURL;
        SkipView = true;
        return;
    }
    NextURL = std::move(History[1]);
    HistoryMark = DoNotHistorize;
    std::move(History + 2, History + 256, History + 1);
    History[255].clear();
    size_t tab = NextURL.find('\t');
    QueryText = tab == NextURL.npos ? "" : NextURL.substr(tab + 1);
    if (tab != NextURL.npos) NextURL.resize(tab);
}

// The user's answer to the quit question: true for "y" or "Y". A resize
// asks again at the new size.
static bool UserConfirmsQuit()
{
    std::string key;
    do {
        if (key == KeyResize) RedrawEmptyScreen();
        ShowMessage("You are going to quit the gopherspace!\nAre you sure? [Y/N]", 0);
        DrainKeys();
        WaitKey(-1);
        key = ReadKey();
    } while (key == KeyResize);
    return key == "y" || key == "Y";
}

void QuitProgram(std::string message)
{
    int code = 1;
    if (message.empty() && UserConfirmsQuit()) {
        message = "See you later!";
        code = 0;
    }
    if (message.empty()) return;
    // The farewell is still drawn in the program's colours; giving the
    // terminal back then resets them for the shell's prompt.
    SetColors(7, 0);
    ClearScreen();
    WriteText(message, true);
    if (code == 1 && !History[1].empty()) WriteText("Last visited gopher site: " + History[1], true);
    RestoreTerminal();
    std::exit(code);
}
