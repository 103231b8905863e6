// The view room: the menu browser, the text reader and the HTML pages. It
// may include common, term and ui; a viewer is given the page's bytes and
// the locator they came from, and returns the user's choice, on which the
// shell acts.
//
// What the viewers share: the choice of the user that each one hands up to
// the navigation loop, the one viewer loop (draw, wait once, act) and the
// keys they all take.
#pragma once
#include <functional>
#include <string>
#include <string_view>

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

// What a viewer supplies to the one loop: its page, laid out a stretch at a
// time for the screen's size, drawn, and the keys it takes.
class ViewerPage {
public:
    virtual ~ViewerPage() = default;
    // Takes the screen's size; at a new one the page is laid out again, its
    // place kept.
    virtual void resize() = 0;
    // Lays out a stretch more: true when the page is all laid out.
    virtual bool stretch() = 0;
    // Lays out all, unless stop says to stop first (false).
    virtual bool finish(const std::function<bool()>& stop) = 0;
    virtual bool laidOut() const = 0;
    // Whether the rows the next drawing shows are laid out, and its place
    // settled on them.
    virtual bool ready() = 0;
    // The frame and what shows while the rows are laid out.
    virtual void frame() = 0;
    virtual void draw() = 0;
    // Whether the stretch just laid out has something to show at once.
    virtual bool news() { return false; }
    virtual ViewerChoice act(const std::string& key) = 0;

protected:
    // Lays out until all is, unless a key comes first (false): the key is
    // then the next one acted on, before anything is drawn.
    bool layOutAll();

private:
    bool interrupted = false;
    friend ViewerChoice RunViewer(ViewerPage& page, const QuitQuestion& quits);
};

// Draws the page, waits once for a key and acts on it, until the viewer
// has a choice. A long page never keeps a key waiting: it is laid out a
// stretch at a time, the rest meanwhile, and a key that comes during the
// work is acted on in order, none dropped. A link or locator followed is
// told to quits before the page goes.
ViewerChoice RunViewer(ViewerPage& page, const QuitQuestion& quits);
// The lines a stretch lays out.
inline constexpr long long LinesAtOnce = 1 << 14;
// The keys the menu browser and the reader share: F5 (limited to twice a
// second after opened), Escape, Backspace, Tab (the address prompt over the
// page of here) and F1 with the given help. None while the viewer goes on.
ViewerChoice ViewerCommand(const std::string& key, const std::string& here, double opened,
                           HelpMode help, const QuitQuestion& quits);
// The page without the byte-order mark it may begin with, which shows nothing.
std::string_view WithoutByteOrderMark(std::string_view page);
