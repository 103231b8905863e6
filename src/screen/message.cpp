// The message box, the batch mode's plain message lines, and word wrapping.
#include "screen/message.h"

#include <algorithm>
#include <vector>

#include "common/state.h"
#include "screen/frame.h"
#include "screen/terminal.h"

enum { MaxBoxLines = 15, MinWrapWidth = 30 };

// The line before byte end, the text kept from byte rest.
static std::string_view TakeLine(std::string_view& text, size_t end, size_t rest)
{
    std::string_view line = text.substr(0, end);
    text.remove_prefix(rest);
    return line;
}

std::string_view WrapNextLine(std::string_view& text, int width)
{
    // A width below 1 would take nothing off and never finish the text.
    int w = std::max(width, 1);
    // Only the first w + 1 cells are looked at: a line feed there ends the
    // line, else the last space, else the first character that does not fit.
    size_t space = text.npos, cut = text.npos, i = 0;
    for (int cells = 0; i < text.size() && cells <= w;) {
        if (text[i] == '\n') return TakeLine(text, i, i + 1);
        CellSpan span = NextCell(text, i);
        if (text[i] == ' ' && span.bytes == 1) space = i;
        if (cut == text.npos && cells + span.width > w) cut = i;
        cells += span.width;
        i += span.bytes;
    }
    if (cut == text.npos) return TakeLine(text, i, i);
    if (space != text.npos) return TakeLine(text, space, space + 1);
    // A character wider than the whole width goes alone rather than never.
    if (cut == 0) cut = NextCell(text, 0).bytes;
    return TakeLine(text, cut, cut);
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
        longest = std::max(longest, TextWidth(lines.back()));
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
