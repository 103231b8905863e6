// What a pass does with its locator, by its item type: fetch the page for
// its viewer, ask for the words of a search, download it into a file, or
// refuse it.
#pragma once

#include "shell/session.h"

// The step for CurrentURL, of item type type; showHeld is set in what it
// decided when it had nothing new to show. held: the step before had
// nothing to show, so the page held is shown again instead of being
// fetched (a download always fetches).
PassDecision TakeStep(Session& session, const std::string& type, bool held);
// While the page a viewer shows is still on screen, as the user follows
// locator from it: the dialog its step would open (the words of a search,
// the name of a download), its answer kept for that step.
void AskBeforeFollowing(Session& session, const std::string& locator);
