// The view room: the menu browser, the text reader and the HTML pages. It
// may include common, term and ui; a viewer is given the page's bytes and
// the locator they came from, and returns the user's choice, on which the
// shell acts.
//
// What the viewers share: the choice of the user that each one hands up to
// the navigation loop, the wait for their next key, and the keys they all
// take.
#pragma once
#include <functional>
#include <string>

#include "ui/help.h"
#include "ui/prompt.h"
#include "ui/wait.h"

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
// per redraw; "" after a resize, for the page to be drawn again. A page is
// laid out a stretch at a time, so that a long one never keeps a key
// waiting: the rest is laid out meanwhile, and drawn once there is more to
// show.
std::string NextViewerKey(const std::function<Work()>& meanwhile = {});
// Lays out until ready() holds or all is laid out (true), or until a key is
// pending (false).
bool LayOut(const std::function<bool()>& stretch, const std::function<bool()>& ready);
// The lines a stretch lays out.
inline constexpr long long LinesAtOnce = 1 << 14;
// The keys the menu browser and the reader share: F5 (limited to twice a
// second after opened), Escape, Backspace, Tab (the address prompt over the
// page of here) and F1 with the given help. None while the viewer goes on.
ViewerChoice ViewerCommand(const std::string& key, const std::string& here, double opened,
                           HelpMode help, const QuitQuestion& quits);
