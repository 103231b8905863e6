// Recording a visited locator in the session's History, and the way back
// through it.
#pragma once
#include <deque>
#include <string>

#include "shell/session.h"

void PushHistory(std::deque<std::string>& history, const std::string& locator,
                 const std::string& query);
// The newest entry, with its query words, is the next page, unrecorded, and
// leaves History; with none, the page stays and is shown again, after a
// message.
PassDecision GoBack(Session& session);
