// Recording a visited locator in the session's History, the way back
// through it, and the way back to the page on screen when a fetch was given
// up before it had anything to show.
#pragma once
#include <deque>
#include <string>

#include "shell/session.h"

// False when the entry is the newest already, which changes nothing.
bool PushHistory(std::deque<std::string>& history, const std::string& locator,
                 const std::string& query);
// PushHistory of the page left, as OnScreen counts the changes.
void RecordPageLeft(Session& session, const std::string& locator, const std::string& query);
// The newest entry, with its query words, is the next page, unrecorded, and
// leaves History; with none, the page stays and is shown again, after a
// message.
PassDecision GoBack(Session& session);
// A viewer shows CurrentURL, with QueryText: it is the page on screen now.
void ShowingPage(Session& session);
// History as it was while the page on screen was shown, and that page
// shown again as held, unrecorded, with its words.
PassDecision BackToShownPage(Session& session);
