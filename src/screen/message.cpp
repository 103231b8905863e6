// The message box, the batch mode's plain message lines, and word wrapping.
#include "screen/message.h"

#include <algorithm>
#include <vector>

#include "common/state.h"
#include "screen/frame.h"
#include "screen/terminal.h"

enum { MaxBoxLines = 15, MinWrapWidth = 30 };

std::string_view WrapNextLine(std::string_view& text, int width)
{
    // A width below 1 would take nothing off and never finish the text.
    size_t w = std::max(width, 1);
    std::string_view window = text.substr(0, w + 1);
    size_t lf = window.find('\n');
    std::string_view line;
    if (text.size() <= w && lf == window.npos) {
        line = text;
        text = {};
        return line;
    }
    size_t p = lf != window.npos ? lf : window.rfind(' ');
    if (p == window.npos) {
        line = text.substr(0, w);
        text.remove_prefix(w);
    } else {
        line = text.substr(0, p);
        text.remove_prefix(p + 1);
    }
    return line;
}

void DrawBox(int row, int col, int inner, int lines)
{
    SetColors(BoxFrameFg, BoxBg);
    std::string edge = RepeatText(FrameChars[1], inner);
    std::string side = FrameChars[3] + std::string(std::max(inner, 0), ' ') + FrameChars[3];
    WriteAt(row, col, FrameChars[0] + edge + FrameChars[2]);
    for (int k = 1; k <= lines; ++k) WriteAt(row + k, col, side);
    WriteAt(row + lines + 1, col, FrameChars[4] + edge + FrameChars[5]);
}

void ShowMessage(std::string_view text, int wait)
{
    if (BatchMode) {
        WriteText(text, true);
        return;
    }
    int width = std::max(ScreenCols / 2, (int)MinWrapWidth);
    std::vector<std::string_view> lines;
    int longest = 0;
    for (std::string_view rest = text; !rest.empty() && lines.size() < MaxBoxLines;) {
        lines.push_back(WrapNextLine(rest, width));
        longest = std::max(longest, (int)lines.back().size());
    }
    MoveCursor(0, 0, 0);
    int n = lines.size();
    int top = (ScreenRows - n) / 2, left = (ScreenCols - longest) / 2 - 1;
    DrawBox(top - 1, left, longest + 2, n);
    SetColors(BoxTextFg, BoxBg);
    for (int k = 0; k < n; ++k) WriteAt(top + k, left + 2, lines[k]);
    Term->flush();
    if (wait > 0)
        Pause(wait);
    else if (wait == -1)
        WaitKey(-1);
    DrainKeys();
}
