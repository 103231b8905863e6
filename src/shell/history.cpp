// The visited locators, newest first, and the way back through them.
#include "shell/history.h"

#include "ui/message.h"

void PushHistory(std::deque<std::string>& history, const std::string& locator,
                 const std::string& query)
{
    std::string entry = query.empty() ? locator : locator + '\t' + query;
    if (!history.empty() && entry == history.front()) return;
    history.push_front(std::move(entry));
    if (history.size() > HistoryEntries) history.pop_back();
}

PassDecision GoBack(Session& session)
{
    if (session.History.empty()) {
        ShowMessage("No history available, yet.", 1200);
        return Stay(session, true);
    }
    std::string entry = std::move(session.History.front());
    session.History.pop_front();
    size_t tab = entry.find('\t');
    if (tab == entry.npos) return {entry, "", false, false};
    return {entry.substr(0, tab), entry.substr(tab + 1), false, false};
}
