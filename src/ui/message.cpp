// The message box, and the quit question asked in one.
#include "ui/message.h"

#include <algorithm>
#include <vector>

#include "ui/frame.h"
#include "term/terminal.h"
#include "ui/wait.h"
#include "ui/wrap.h"

// Wraps a text, centres it in a box over the screen and, where asked, waits for a key or a time.
// DrawMessage does the drawing for WorkBox, AskInMessage and ShowMessage alike. The first two also
// register a layer, so the box comes back when the screen is redrawn.
enum { MaxBoxLines = 15, MinWrapWidth = 30 };

void DrawBox(int row, int col, int inner, int lines)
{
    SetColors(BoxFrameFg, BoxBg);
    std::string edge = RepeatText(FrameChars[1], inner);
    std::string side = FrameChars[3] + std::string(std::max(inner, 0), ' ') + FrameChars[3];
    WriteAt(row, col, FrameChars[0] + edge + FrameChars[2]);
    for (int k = 1; k <= lines; ++k) WriteAt(row + k, col, side);
    WriteAt(row + lines + 1, col, FrameChars[4] + edge + FrameChars[5]);
}

static void DrawMessage(std::string_view text)
{
    Layout at = ScreenLayout();
    int width = std::max(at.cols / 2, (int)MinWrapWidth);
    std::vector<std::string_view> lines;
    int longest = 0;
    for (std::string_view rest = text; !rest.empty() && lines.size() < MaxBoxLines;) {
        lines.push_back(WrapNextLine(rest, width));
        longest = std::max(longest, TextWidth(lines.back()));
    }
    MoveCursor(0, 0, Cursor::Hide);
    int n = lines.size();
    // With 80 columns and a longest line of 20, left is 29 and the text starts at 31, leaving 30
    // columns on either side.
    int top = (at.rows - n) / 2, left = (at.cols - longest) / 2 - 1;
    DrawBox(top - 1, left, longest + 2, n);
    SetColors(BoxTextFg, BoxBg);
    for (int k = 0; k < n; ++k) WriteAt(top + k, left + 2, lines[k]);
}

void WorkBox::keep(std::string_view text)
{
    shown = text;
    // One layer is enough, as it reads shown at each redraw. It holds this, so the object must not
    // move while open.
    if (!layer) layer.emplace([this] { DrawMessage(shown); });
}

void WorkBox::show(std::string_view text)
{
    keep(text);
    DrawMessage(shown);
    Term->flush();
}

std::string AskInMessage(std::string_view text)
{
    DrawMessage(text);
    // Holds only a view, so the caller's characters must outlive the call.
    ShownLayer box([text] { DrawMessage(text); });
    return WaitForKey();
}

void ShowMessage(std::string_view text, int wait)
{
    if (wait == -1) {
        AskInMessage(text);
    } else {
        DrawMessage(text);
        Term->flush();
        if (wait > 0) Pause(wait);
    }
    DrainKeys();
}

bool UserConfirmsQuit()
{
    std::string key = AskInMessage("You are going to quit the gopherspace!\nAre you sure? [Y/N]");
    if (key == "y" || key == "Y") return true;
    // AskInMessage has dropped its layer by now, so the box is not drawn again.
    RedrawShown();
    return false;
}
