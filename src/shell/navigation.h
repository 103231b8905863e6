// The interactive mode: the screen set-up, the address prompt that insists
// on a valid locator, and the navigation loop. Each pass fetches, searches,
// downloads or refuses its locator, hands the page to the viewer of its
// type and returns what it decided; the loop then records the page left
// and moves on.
#pragma once

#include "shell/session.h"
#include "view/viewer.h"

// decided with a valid next locator: what the user types until it is.
PassDecision PromptUntilValid(Session& session, PassDecision decided);
// The way on after a step that had nothing to show, or a download (step:
// what it decided): back in History, or the address prompt when History is
// empty.
PassDecision RecoverFromSkip(Session& session, const PassDecision& step);
// What the user chose in a viewer; a yes to the quit question ends the
// program.
PassDecision ActOnChoice(Session& session, const ViewerChoice& choice);
// One pass over CurrentURL. held: the step before had nothing to show, so
// the page held is shown again instead of being fetched.
PassDecision RunPass(Session& session, bool held);
// Records the page left as decided and makes the next one CurrentURL.
void ActOnDecision(Session& session, const PassDecision& decided);
// Never returns: the program ends in QuitProgram or QuitConfirmed.
[[noreturn]] void RunInteractive(Session& session);
