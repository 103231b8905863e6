// The visited locators, newest first, and the way back through them.
#include "shell/history.h"

#include <algorithm>

#include "common/state.h"
#include "ui/message.h"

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
