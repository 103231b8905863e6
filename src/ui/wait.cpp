#include "ui/wait.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/frame.h"
#include "term/terminal.h"

namespace {

std::vector<ShownLayer*> Layers;  // first opened first

void ShowTooSmall()
{
    SetColors(7, 0);
    ClearScreen();
    WriteText(TooSmallText);
    MoveCursor(0, 0, Cursor::Hide);
}

// Until the terminal is big enough again, the too-small line is all it
// shows; keys typed meanwhile are dropped.
void TakeNewSize()
{
    UpdateScreenSize();
    while (ScreenLayout().tooSmall()) {
        ShowTooSmall();
        while (WaitKey(-1) && ReadKey() != KeyResize) {}
        UpdateScreenSize();
    }
}

}  // namespace

ShownLayer::ShownLayer(std::function<void()> drawing) : draw(std::move(drawing))
{
    Layers.push_back(this);
}

ShownLayer::~ShownLayer() { Layers.erase(std::find(Layers.begin(), Layers.end(), this)); }

void RedrawShown()
{
    DrawScreenFrame();
    ClearWorkArea();
    for (ShownLayer* layer : Layers) layer->draw();
}

// A resize or Ctrl-L is followed here and gives "".
static std::string Followed(std::string key)
{
    if (key == KeyResize) {
        TakeNewSize();
        RedrawShown();
        return "";
    }
    if (key == KeyRepaint) {
        RepaintScreen();
        return "";
    }
    return key;
}

// Keys typed while the screen was drawn are dropped before it is sent, so
// that a held key queues no moves and a key typed once it shows is never
// lost; an Escape among them is kept (true), so that a request to quit is
// never lost either.
static bool DropTypedKeys(bool keepEscape)
{
    bool escape = false;
    for (std::string key = Term->key(); !key.empty(); key = Term->key())
        escape = escape || (keepEscape && key == KeyEscape);
    return escape;
}

// Once the work meanwhile has something to show, what is shown is drawn
// again, and a key pressed meanwhile still counts.
static std::string Wait(const std::function<Work()>& meanwhile, bool keepEscape)
{
    if (DropTypedKeys(keepEscape)) return KeyEscape;
    bool working = bool(meanwhile);
    while (working && !KeyPending()) {
        Work done = meanwhile();
        if (done == Work::More) continue;
        RedrawShown();
        working = done == Work::Shown;
    }
    if (!working) WaitKey(-1);
    return PendingKey();
}

// A moment for the keys typed during the drawing to arrive whole.
std::string WaitOnce(const std::function<Work()>& meanwhile)
{
    Term->pause(1);
    return Wait(meanwhile, true);
}

std::string WaitForKey()
{
    for (;;) {
        std::string key = Wait({}, false);
        if (!key.empty()) return key;
    }
}

std::vector<std::string> WaitForKeys()
{
    for (;;) {
        WaitKey(-1);
        std::vector<std::string> keys;
        for (std::string key = ReadKey(); !key.empty(); key = ReadKey()) {
            key = Followed(std::move(key));
            if (!key.empty()) keys.push_back(std::move(key));
        }
        if (!keys.empty()) return keys;
    }
}

std::string PendingKey() { return Followed(ReadKey()); }

std::string PendingKeyMeanwhile(bool& too_small)
{
    std::string key = ReadKey();
    if (key != KeyResize) return Followed(std::move(key));
    UpdateScreenSize();
    too_small = ScreenLayout().tooSmall();
    if (too_small) ShowTooSmall();
    else RedrawShown();
    return "";
}

void WaitUntilBigEnough()
{
    TakeNewSize();
    RedrawShown();
}
