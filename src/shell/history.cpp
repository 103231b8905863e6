// The visited locators, newest first, and the way back through them.
#include "shell/history.h"

#include <utility>

#include "ui/message.h"

bool PushHistory(std::deque<std::string>& history, const std::string& locator,
                 const std::string& query)
{
    // GoBack splits at the first tab, so locator L with the words "cats" is one entry here and two
    // values there.
    std::string entry = query.empty() ? locator : locator + '\t' + query;
    if (!history.empty() && entry == history.front()) return false;
    history.push_front(std::move(entry));
    if (history.size() > HistoryEntries) history.pop_back();
    return true;
}

void RecordPageLeft(Session& session, const std::string& locator, const std::string& query)
{
    std::deque<std::string>& history = session.History;
    // Copied before the push, which drops the back entry of a full History; an empty string
    // records that nothing was dropped.
    std::string oldest = history.size() == HistoryEntries ? history.back() : "";
    if (PushHistory(history, locator, query) && session.OnScreen.any)
        session.OnScreen.since.push_back({true, std::move(oldest)});
}

PassDecision GoBack(Session& session)
{
    if (session.History.empty()) {
        ShowMessage("No history available, yet.", 1200);
        return Stay(session, true);
    }
    std::string entry = std::move(session.History.front());
    session.History.pop_front();
    if (session.OnScreen.any) session.OnScreen.since.push_back({false, entry});
    size_t tab = entry.find('\t');
    if (tab == entry.npos) return {entry, "", false, false};
    return {entry.substr(0, tab), entry.substr(tab + 1), false, false};
}

void ShowingPage(Session& session)
{
    // The empty list starts the count of changes anew, so BackToShownPage never undoes past this
    // page.
    session.OnScreen = {true, session.CurrentURL, session.QueryText, {}};
}

PassDecision BackToShownPage(Session& session)
{
    std::deque<std::string>& history = session.History;
    std::vector<HistoryChange>& since = session.OnScreen.since;
    // Undone newest first, so each change meets the History it left. From [B, A], going back
    // removes B and a push of C gives [C, A]; the undo takes C off, then puts B back in front.
    for (; !since.empty(); since.pop_back()) {
        HistoryChange& change = since.back();
        if (!change.pushed) {
            history.push_front(std::move(change.entry));
            continue;
        }
        history.pop_front();
        if (!change.entry.empty()) history.push_back(std::move(change.entry));
    }
    PassDecision back{session.OnScreen.locator, session.OnScreen.query, false, true};
    // RunPass returns a settled step as it stands, without going through a viewer or the prompt.
    back.settled = true;
    return back;
}
