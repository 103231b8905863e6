// The view room: the menu browser, the text reader and the HTML pages. It
// may include common, screen and net (for the page in FileBuffer); a viewer
// returns the user's choice and the shell acts on it.
//
// What the viewers share: the choice of the user that each one hands up to
// the navigation loop, the wait for their next key, and the keys they all
// take.
#pragma once
#include <string>

#include "screen/help.h"
#include "screen/prompt.h"

enum class ViewerAction {
    None,
    Follow,      // a link or a typed locator: locator
    Back,        // Backspace
    Reload,      // F5
    StayOnPage,  // the address prompt cancelled with Tab
    Quit,        // the user said yes to the quit question
};
struct ViewerChoice {
    ViewerAction action = ViewerAction::None;
    std::string locator;
};

// The next key of a viewer, keys pending before the wait dropped: one key
// per redraw.
std::string NextViewerKey();
// The keys the menu browser and the reader share: F5 (limited to twice a
// second after opened), Escape, Backspace, Tab and F1 with the given help.
// None while the viewer goes on.
ViewerChoice ViewerCommand(const std::string& key, double opened, HelpMode help,
                           const QuitQuestion& quits);
