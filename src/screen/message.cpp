// The message box, the batch mode's plain message lines, and word wrapping.
#include "screen/message.h"

#include <algorithm>
#include <vector>

#include "common/state.h"
#include "screen/frame.h"
#include "screen/terminal.h"

enum { MaxBoxLines = 15, MinWrapWidth = 30 };

// Where the spans that start in the first w + 1 cells end, and where the
// first that does not fit in w cells starts (npos: the whole text fits).
// Marks are cells of their own, a byte each, and wrap like other cells.
static void LookAhead(std::string_view text, int w, size_t& end, size_t& cut)
{
    // ASCII takes a cell a byte, and a zero-width character after the last
    // byte looked at would be one of those looked at too.
    if (IsAscii(text.substr(0, size_t(w) + 2))) {
        end = std::min(text.size(), size_t(w) + 1);
        cut = text.size() > size_t(w) ? size_t(w) : text.npos;
        return;
    }
    cut = text.npos;
    end = 0;
    for (int cells = 0; end < text.size() && cells <= w;) {
        CellSpan span = NextCell(text, end);
        if (span.marked) span = {1, 1, true};
        if (cut == text.npos && cells + span.width > w) cut = end;
        cells += span.width;
        end += span.bytes;
    }
}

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
    size_t end, cut;
    LookAhead(text, w, end, cut);
    std::string_view window = text.substr(0, end);
    size_t lf = window.find('\n');
    if (lf != window.npos) return TakeLine(text, lf, lf + 1);
    if (cut == text.npos) return TakeLine(text, end, end);
    // A space that carries a combining mark is no break.
    size_t space = window.rfind(' ');
    while (space != window.npos && NextCell(text, space).bytes > 1)
        space = space == 0 ? window.npos : window.rfind(' ', space - 1);
    if (space != window.npos) return TakeLine(text, space, space + 1);
    // A wide character in a line one cell wide never fits: its line is blank.
    if (cut == 0) return TakeLine(text, 0, NextCell(text, 0).bytes);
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
