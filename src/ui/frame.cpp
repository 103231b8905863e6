// The title line, the frame with its address bar, the work area, the status
// line and the scroll bar, in the colours of the theme.
#include "ui/frame.h"

#include <algorithm>
#include <cmath>

#include "common/version.h"
#include "term/terminal.h"

// Draws the fixed parts of the screen from the size held in these two variables. UpdateScreenSize
// takes the size, ScreenLayout turns it into positions, and the drawing functions set the colours
// and hand their text to WriteAt, which clips it. Until UpdateScreenSize has run both are 0, so
// WriteAt drops everything.
int ScreenCols = 0, ScreenRows = 0;

namespace {

std::string ShownAddress;

}  // namespace

const std::string FrameChars[9] = {"╔", "═", "╗", "║", "╚", "╝", "↑", "░", "↓"};

void WriteAt(int row, int col, std::string_view text)
{
    if (row < 1 || row > ScreenRows) return;
    // Half of a wide character at either edge of the screen is a blank.
    std::string shown;
    size_t i = 0;
    // A wide character at column 0 moves col to 2 and leaves one blank, so the row then starts at
    // column 1.
    while (col < 1 && i < text.size()) {
        CellSpan span = NextCell(text, i);
        i += span.bytes;
        col += span.width;
        if (col > 1) shown.append(col - 1, ' ');
    }
    int first = shown.empty() ? col : 1;
    if (first < 1 || first > ScreenCols) return;
    while (i < text.size()) {
        CellSpan span = NextCell(text, i);
        // On 80 columns a wide character at 80 would end at 81, so one blank takes its place.
        if (col + span.width - 1 > ScreenCols) {
            shown.append(std::max(ScreenCols - col + 1, 0), ' ');
            break;
        }
        shown.append(text.substr(i, span.bytes));
        col += span.width;
        i += span.bytes;
    }
    MoveCursor(row, first, Cursor::Keep);
    WriteRowText(shown);
}

std::string RepeatText(std::string_view text, int n)
{
    std::string out;
    // A negative n would turn into a huge size here.
    if (n > 0) out.reserve(text.size() * n);
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

const std::string TooSmallText =
    "The terminal is too small. The minimal required size is 40 columns x 20 rows.";

void UpdateScreenSize() { QueryScreenSize(ScreenCols, ScreenRows); }

Layout ScreenLayout() { return Layout(ScreenRows, ScreenCols); }

std::string CenterText(std::string_view text, int width)
{
    std::string out(text);
    int cells = TextWidth(text);
    if (cells < width) {
        // Text of 5 cells in 10 gets 2 blanks on each side, and the odd one goes to the right.
        std::string pad((width - cells) / 2, ' ');
        out = pad + out + pad;
        cells += 2 * pad.size();
    }
    if (cells < width) out += ' ';
    return out;
}

// Over the dots from column 4: the scheme, then the locator, cut with
// "(...)" when it does not fit before the closing bracket.
static void DrawAddress()
{
    Layout at = ScreenLayout();
    SetColors(AddressFg, AddressBg);
    WriteAt(at.address, 4, "gopher://");
    WriteAt(at.address, at.addressCol, CutText(ShownAddress, at.addressWidth, "(...)"));
}

void SetFrameAddress(std::string_view address) { ShownAddress = address; }

void DrawScreenFrame()
{
    Layout at = ScreenLayout();
    SetColors(TitleFg, TitleBg);
    WriteAt(at.title, 1, CenterText(ProgramTitle, at.cols));
    SetColors(FrameFg, FrameBg);
    WriteAt(at.address, 1, FrameChars[0]);
    WriteAt(at.address, at.cols, FrameChars[2]);
    for (int row = at.top; row <= at.bottom; ++row) {
        WriteAt(row, 1, FrameChars[3]);
        WriteAt(row, at.cols, FrameChars[3]);
    }
    SetColors(AddressDimFg, AddressBg);
    // On 80 columns the 74 dots fill 4 to 77; DrawAddress must follow, as it writes over them.
    WriteAt(at.address, 2, " [" + RepeatText(".", at.cols - 6) + "] ");
    DrawAddress();
    SetColors(StatusFg, StatusBg);
    WriteAt(at.status, 1, std::string(std::max(at.cols, 0), ' '));
}

void ClearWorkArea()
{
    Layout at = ScreenLayout();
    SetColors(0, MenuBg);
    std::string blank(std::max(at.width, 0), ' ');
    for (int row = at.top; row <= at.bottom; ++row) WriteAt(row, at.left, blank);
}

void DrawStatusLine(std::string_view text)
{
    Layout at = ScreenLayout();
    SetColors(StatusFg, StatusBg);
    WriteAt(at.status, 1, std::string(std::max(at.cols, 0), ' '));
    // The leading blank and the help hint take 16 cells.
    int room = std::max(at.cols - 16, 0);
    std::string shown = CutText(text, room, "...");
    shown.append(std::max(room - TextWidth(shown), 0), ' ');
    WriteAt(at.status, 1, " " + shown + " (F1 for Help) ");
}

void DrawScrollBar(long long total, int rows, long long first)
{
    // Nothing to scroll; this also keeps the divisor below above zero.
    if (total <= rows) return;
    Layout at = ScreenLayout();
    SetColors(FrameFg, FrameBg);
    double share = double(first - 1) / double(total - rows);
    // first counts from 1: with total 121, rows 21 and first 51, share is 0.5, and 9 rows are
    // added to top + 1.
    int thumb = at.top + 1 + (int)std::floor(share * (rows - 3));
    // std::clamp needs an upper bound not below the lower, which a very low screen would break.
    thumb = std::clamp(thumb, at.top + 1, std::max(at.bottom - 1, at.top + 1));
    WriteAt(at.top, at.scrollCol, FrameChars[6]);
    WriteAt(at.bottom, at.scrollCol, FrameChars[8]);
    for (int row = at.top + 1; row < at.bottom; ++row) WriteAt(row, at.scrollCol, FrameChars[7]);
    // Swapped colours make the blank show as a solid block.
    SetColors(FrameBg, FrameFg);
    WriteAt(thumb, at.scrollCol, " ");
}
