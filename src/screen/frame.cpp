// The title line, the frame with its address bar, the work area, the status
// line and the scroll bar, in the colours of the theme.
#include "screen/frame.h"

#include <algorithm>
#include <cmath>

#include "common/state.h"
#include "common/version.h"
#include "screen/terminal.h"

// Zero until UpdateScreenSize fills them in; until then WriteAt drops every row, since no row is
// within 1 to 0. The drawing functions place everything by these two, so the size has to be taken
// before anything is drawn.
int ScreenCols = 0, ScreenRows = 0;

int TitleFg, TitleBg, StatusFg, StatusBg, AddressDimFg, AddressFg, AddressBg, FrameFg,
    FrameBg, BoxTextFg, BoxBg, BoxFrameFg, ReaderFg, ReaderBg, SelectedFg, SelectedBg,
    TypeLabelFg, SelectedLabelFg, MenuTextFg, MenuBg, InfoFg, ErrorItemFg, DownloadFieldFg,
    DownloadFieldBg, QueryFieldFg, QueryFieldBg;

const std::string FrameChars[9] = {"╔", "═", "╗", "║", "╚", "╝", "↑", "░", "↓"};

// Skips the characters left of column 1, gathers those that fit up to the right edge and sends
// them in one go from the first visible column.
void WriteAt(int row, int col, std::string_view text)
{
    if (row < 1 || row > ScreenRows) return;
    // Half of a wide character at either edge of the screen is a blank.
    std::string shown;
    size_t i = 0;
    while (col < 1 && i < text.size()) {
        CellSpan span = NextCell(text, i);
        i += span.bytes;
        col += span.width;
        // A wide character begun at column 0 leaves col at 2: its right half shows as one blank in
        // column 1.
        if (col > 1) shown.append(col - 1, ' ');
    }
    int first = shown.empty() ? col : 1;
    if (first < 1 || first > ScreenCols) return;
    while (i < text.size()) {
        CellSpan span = NextCell(text, i);
        // A wide character at column 80 of 80 becomes one blank. A zero-width mark after the last
        // cell still passes the test and stays with its character.
        if (col + span.width - 1 > ScreenCols) {
            shown.append(std::max(ScreenCols - col + 1, 0), ' ');
            break;
        }
        shown.append(text.substr(i, span.bytes));
        col += span.width;
        i += span.bytes;
    }
    MoveCursor(row, first, -1);
    WriteText(shown);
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

// Returns only once the screen has at least 40 columns and 20 rows, so the layout drawn afterwards
// can count on that.
void FollowResize()
{
    UpdateScreenSize();
    while (ScreenCols < 40 || ScreenRows < 20) {
        SetColors(7, 0);
        ClearScreen();
        // Not through WriteAt, which would cut the sentence at the right edge of a narrow screen.
        WriteText(TooSmallText);
        MoveCursor(0, 0, 0);
        DrainKeys();
        WaitKey(-1);
        UpdateScreenSize();
    }
}

void RedrawEmptyScreen()
{
    FollowResize();
    DrawScreenFrame();
    ClearWorkArea();
}

void InitTheme()
{
    TitleFg = 14, TitleBg = 6, StatusFg = 0, StatusBg = 3;
    AddressDimFg = 7, AddressFg = 15, AddressBg = 9;
    FrameFg = 3, FrameBg = 0;
    BoxTextFg = 14, BoxBg = 4, BoxFrameFg = 0;
    ReaderFg = 7, ReaderBg = 1;
    SelectedFg = 15, SelectedBg = 2, TypeLabelFg = 8, SelectedLabelFg = 0;
    MenuTextFg = 7, MenuBg = 1, InfoFg = 2, ErrorItemFg = 4;
    DownloadFieldFg = 15, DownloadFieldBg = 12, QueryFieldFg = 15, QueryFieldBg = 12;
}

std::string CenterText(std::string_view text, int width)
{
    std::string out(text);
    int cells = TextWidth(text);
    if (cells < width) {
        std::string pad((width - cells) / 2, ' ');
        out = pad + out + pad;
        // For 3 cells in a width of 10, 3 blanks go on each side, making 9; the odd one is added
        // on the right below.
        cells += 2 * pad.size();
    }
    if (cells < width) out += ' ';
    return out;
}

// Over the dots from column 4: the scheme, then the locator, cut with
// "(...)" when it does not fit before the closing bracket.
static void DrawAddress()
{
    SetColors(AddressFg, AddressBg);
    WriteAt(2, 4, "gopher://");
    // On 80 columns the locator gets 65 cells, columns 13 to 77; the bracket stands in 78.
    WriteAt(2, 13, CutText(CurrentURL, ScreenCols - 15, "(...)"));
}

void DrawScreenFrame()
{
    SetColors(TitleFg, TitleBg);
    WriteAt(1, 1, CenterText(ProgramTitle, ScreenCols));
    SetColors(FrameFg, FrameBg);
    WriteAt(2, 1, FrameChars[0]);
    WriteAt(2, ScreenCols, FrameChars[2]);
    for (int row = 3; row <= ScreenRows - 1; ++row) {
        WriteAt(row, 1, FrameChars[3]);
        WriteAt(row, ScreenCols, FrameChars[3]);
    }
    SetColors(AddressDimFg, AddressBg);
    WriteAt(2, 2, " [" + RepeatText(".", ScreenCols - 6) + "] ");
    // Must follow the dots, which would otherwise overwrite the address.
    DrawAddress();
    SetColors(StatusFg, StatusBg);
    WriteAt(ScreenRows, 1, std::string(std::max(ScreenCols, 0), ' '));
}

void ClearWorkArea()
{
    SetColors(0, MenuBg);
    std::string blank(std::max(ScreenCols - 2, 0), ' ');
    for (int row = 3; row <= ScreenRows - 1; ++row) WriteAt(row, 2, blank);
}

void DrawStatusLine(std::string_view text)
{
    SetColors(StatusFg, StatusBg);
    WriteAt(ScreenRows, 1, std::string(std::max(ScreenCols, 0), ' '));
    // The 16 cells are the leading blank and the 15 of the help hint.
    int room = std::max(ScreenCols - 16, 0);
    std::string shown = CutText(text, room, "...");
    shown.append(std::max(room - TextWidth(shown), 0), ' ');
    WriteAt(ScreenRows, 1, " " + shown + " (F1 for Help) ");
}

// first counts from 1. When everything fits, nothing is drawn and the column stays as it was.
void DrawScrollBar(long long total, int rows, long long first)
{
    if (total <= rows) return;
    SetColors(FrameFg, FrameBg);
    double share = double(first - 1) / double(total - rows);
    // With 122 lines, 22 rows and first at 51, share is 0.5 and the thumb lands on row 4 + 9 = 13.
    int thumb = 4 + (int)std::floor(share * (rows - 3));
    // The inner max keeps the upper bound from falling below 4, which std::clamp does not allow.
    thumb = std::clamp(thumb, 4, std::max(ScreenRows - 2, 4));
    WriteAt(3, ScreenCols, FrameChars[6]);
    WriteAt(ScreenRows - 1, ScreenCols, FrameChars[8]);
    for (int row = 4; row <= ScreenRows - 2; ++row) WriteAt(row, ScreenCols, FrameChars[7]);
    // Swapped colours make the blank a solid block; it goes last, over the track.
    SetColors(FrameBg, FrameFg);
    WriteAt(thumb, ScreenCols, " ");
}
