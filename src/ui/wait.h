// The one wait for a key. The screen shows the frame with an empty work
// area and, over it, the layers of what is open (a viewer's page, a prompt,
// a box), first to last. Whatever waits for a key asks WaitForKey, which
// follows a resize by drawing every layer again at the new size and sends
// the whole screen again on Ctrl-L, so only a key ends a wait.
#pragma once
#include <functional>
#include <string>
#include <vector>

// Open while it lives: its draw is called at each redraw of the screen,
// after the frame and the layers opened before it.
class ShownLayer {
public:
    explicit ShownLayer(std::function<void()> draw);
    ~ShownLayer();
    ShownLayer(const ShownLayer&) = delete;
    ShownLayer& operator=(const ShownLayer&) = delete;

private:
    std::function<void()> draw;
    friend void RedrawShown();
};

// The frame, an empty work area and every open layer, at the size taken.
void RedrawShown();
// The next key pressed, keys pending before the wait dropped (they were
// typed while the screen was drawn); only a key ends it.
std::string WaitForKey();
// A line field's wait: the keys that arrived together, in order, none
// dropped; a resize or Ctrl-L among them is followed and left out.
std::vector<std::string> WaitForKeys();
// What a piece of work done while a viewer waits says: there is more to
// do; there is more, but something to show first; it is all done.
enum class Work { More, Shown, Done };
// One wait of a viewer, which draws its page again after it: the next key,
// or "" once a resize or Ctrl-L was followed; an Escape typed while the
// page was drawn is not dropped with the other keys but taken at once.
// Meanwhile, if given, is done a piece at a time while no key is pending;
// whenever it has something to show, what is shown is drawn again, and the
// wait goes on.
std::string WaitOnce(const std::function<Work()>& meanwhile = {});
// The key already pending: "" when there is none, or when it was a resize
// or Ctrl-L, which is followed as a wait follows it.
std::string PendingKey();
// PendingKey for work that goes on while it looks at the keys (a fetch,
// whose deadlines run): a resize to a window too small shows the too-small
// line and sets too_small instead of waiting for the window to grow; a
// resize that fits draws every layer again and clears it.
std::string PendingKeyMeanwhile(bool& too_small);
// Once such work is done, while too_small: the too-small line until the
// window is big enough, then every layer drawn again.
void WaitUntilBigEnough();
