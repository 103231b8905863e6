/*
 * Draws the screen's fixed parts into a memory screen and compares cells by character and colours:
 * title, address bar, border, work area, status line and scroll bar. UseScreen picks the size,
 * SetFrameAddress stores the locator, and DrawScreenFrame paints it with the frame; the other
 * drawing calls then paint over their own part. The stored locator stays for later draws, so tests
 * that look at the address bar set it first. The spills counter must stay 0, which shows that
 * nothing was written off the screen. Text helpers and the folding of colours are checked by their
 * results alone.
 */
#include "ui/frame.h"

#include <gtest/gtest.h>

#include "screen_test.h"
#include "term/palette.h"

// The count is in copies, not bytes, as the multi-byte bar shows. A negative count gives the same
// empty text as 0.
TEST(RepeatText, RepeatsOrGivesNothing)
{
    EXPECT_EQ(RepeatText("═", 3), "═══");
    EXPECT_EQ(RepeatText(".", 0), "");
    EXPECT_EQ(RepeatText(".", -2), "");
}

// An odd cell goes to the right: 18 characters in 41 leave 23, split into 11 and 12. Text wider
// than the width comes back whole, so a caller cannot rely on the result fitting.
TEST(CenterText, PadsEvenlyAndNeverCuts)
{
    struct Case {
        std::string text;
        int width;
        std::string out;
    } cases[] = {
        {"Tallowmarten v0.83", 40, std::string(11, ' ') + "Tallowmarten v0.83" + std::string(11, ' ')},
        {"Tallowmarten v0.83", 41, std::string(11, ' ') + "Tallowmarten v0.83" + std::string(12, ' ')},
        {"abc", 3, "abc"},
        {"abcdef", 3, "abcdef"},
        {"", 3, "   "},
        {"ab", 0, "ab"},
    };
    for (auto& c : cases) EXPECT_EQ(CenterText(c.text, c.width), c.out) << c.text << " " << c.width;
}

TEST(DrawScreenFrame, PlacesTitleFrameAddressBarAndStatusLine)
{
    struct Case {
        int cols, rows;
    } cases[] = {{80, 25}, {40, 20}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.cols);
        auto& screen = UseScreen(c.cols, c.rows);
        SetFrameAddress("");
        DrawScreenFrame();
        // The title has 18 characters, so 80 columns leave 31 on each side: the title starts at
        // column 32 and the right padding at 50. Both sides are equal only for even widths, which
        // both cases have.
        int pad = (c.cols - 18) / 2;
        EXPECT_TRUE(CellsAre(screen, 1, 1, std::string(pad, ' ') + "Tallowmarten v0.83", 14, 6));
        EXPECT_TRUE(CellsAre(screen, 1, c.cols - pad + 1, std::string(pad, ' '), 14, 6));
        EXPECT_TRUE(CellsAre(screen, 2, 1, "╔", 3, 0));
        EXPECT_TRUE(CellsAre(screen, 2, 2, " [", 7, 9));
        EXPECT_TRUE(CellsAre(screen, 2, 4, "gopher://", 15, 9));
        EXPECT_TRUE(CellsAre(screen, 2, 13, std::string(c.cols - 15, '.'), 7, 9));
        EXPECT_TRUE(CellsAre(screen, 2, c.cols - 2, "] ", 7, 9));
        EXPECT_TRUE(CellsAre(screen, 2, c.cols, "╗", 3, 0));
        for (int row = 3; row <= c.rows - 1; ++row) {
            EXPECT_TRUE(CellsAre(screen, row, 1, "║", 3, 0));
            EXPECT_TRUE(CellsAre(screen, row, c.cols, "║", 3, 0));
            EXPECT_EQ(screen.at(row, 2).bg, 0) << "work area left alone";
        }
        // The status line takes the last row from edge to edge, so the side borders stop one row
        // above it.
        EXPECT_TRUE(CellsAre(screen, c.rows, 1, std::string(c.cols, ' '), 0, 3));
        EXPECT_EQ(screen.spills, 0);
    }
}

TEST(DrawScreenFrame, CutsALongLocatorWithAMark)
{
    // Exactly as long as the 65 cells of the field. One character more and the first 60 are kept,
    // followed by the five of "(...)", which have the locator's bright colour and not that of the
    // dots.
    std::string url65 = "host.example.org/1/" + std::string(46, 's');
    struct Case {
        std::string url, shown;
        int bright;  // cells of the locator before the dots
    } cases[] = {
        {url65, url65, 65},
        {url65 + "t", url65.substr(0, 60) + "(...)", 65},
        {"short/1/", "short/1/" + std::string(57, '.'), 8},
    };
    auto& screen = UseScreen(80, 25);
    for (auto& c : cases) {
        SetFrameAddress(c.url);
        DrawScreenFrame();
        EXPECT_TRUE(CellsAre(screen, 2, 13, c.shown.substr(0, c.bright), 15, 9));
        EXPECT_TRUE(CellsAre(screen, 2, 13 + c.bright, c.shown.substr(c.bright), 7, 9));
        EXPECT_EQ(screen.text(2, 78, 3), "] ╗");
    }
}

TEST(ClearWorkArea, PaintsInsideTheFrameOnly)
{
    auto& screen = UseScreen(80, 25);
    SetFrameAddress("");
    // The frame is drawn first so that the border, status line and address bar are there to be
    // damaged if the clearing reaches too far.
    DrawScreenFrame();
    ClearWorkArea();
    for (int row = 3; row <= 24; ++row) {
        EXPECT_TRUE(CellsAre(screen, row, 2, std::string(78, ' '), 0, 1));
        EXPECT_EQ(screen.at(row, 1).ch, "║");
        EXPECT_EQ(screen.at(row, 80).ch, "║");
    }
    EXPECT_EQ(screen.at(25, 2).bg, 3);
    EXPECT_EQ(screen.at(2, 2).bg, 9);
}

// On 80 columns the row is one space, 64 cells of text and the 15 of the hint. Text of 65
// characters keeps its first 61 and gets three dots, so the hint stays in place.
TEST(DrawStatusLine, CutsOrFillsBeforeTheHelpHint)
{
    std::string text64(64, 'a');
    struct Case {
        std::string text, shown;
    } cases[] = {
        {text64, text64},
        {text64 + "b", text64.substr(0, 61) + "..."},
        {"", std::string(64, ' ')},
        {"Line 1 of 2", "Line 1 of 2" + std::string(53, ' ')},
    };
    auto& screen = UseScreen(80, 25);
    for (auto& c : cases) {
        DrawStatusLine(c.text);
        EXPECT_TRUE(CellsAre(screen, 25, 1, " " + c.shown + " (F1 for Help) ", 0, 3));
    }
    EXPECT_EQ(screen.spills, 0);
}

// A control byte from a server or the command line is one mark in a row of
// its own as in every other row: a tab or a line feed moves nothing after it.
TEST(DrawStatusLine, ShowsAControlByteAsOneMarkLikeEveryRow)
{
    auto& screen = UseScreen(80, 25);
    // In the last string the slash ends the \x01 escape; a hex digit in its place would become
    // part of the escape.
    for (std::string text : {"URL: gopher://h/\t/x", "URL: gopher://h/\n/x", "URL: gopher://h/\x01/x"}) {
        DrawStatusLine(text);
        std::string shown = "URL: gopher://h/?/x";
        EXPECT_TRUE(CellsAre(screen, 25, 1, " " + shown + std::string(64 - shown.size(), ' ') +
                                                " (F1 for Help) ", 0, 3));
    }
    SetFrameAddress("h/1/a\tb\nc");
    DrawScreenFrame();
    EXPECT_TRUE(CellsAre(screen, 2, 13, "h/1/a?b?c", 15, 9));
    EXPECT_EQ(screen.text(2, 78, 3), "] ╗");
    // A line feed passed on to the screen would have put the "c" of the locator in this row.
    EXPECT_EQ(screen.text(3, 2, 3), "   ");
}

// On eight colours every pair drawn side by side keeps two colours, and
// every text stands apart from its background.
TEST(FoldToEightColours, KeepsNeighboursApart)
{
    struct Area {
        const char* name;
        int fg, bg;
    };
    // Takes the area by value: FoldToEightColours changes the colours it is given, and the table
    // must keep the unfolded ones.
    auto folded = [](Area a) {
        FoldToEightColours(a.fg, a.bg);
        return a;
    };
    const Area work{"work area", 0, MenuBg}, box{"box", BoxTextFg, BoxBg};
    const std::pair<Area, Area> pairs[] = {
        {{"address", AddressFg, AddressBg}, work},
        {{"address dots", AddressDimFg, AddressBg}, work},
        {{"address", AddressFg, AddressBg}, {"title", TitleFg, TitleBg}},
        {{"query field", QueryFieldFg, QueryFieldBg}, box},
        {{"download field", DownloadFieldFg, DownloadFieldBg}, box},
        {{"selection bar", SelectedFg, SelectedBg}, {"menu line", MenuTextFg, MenuBg}},
        {{"scroll bar thumb", FrameBg, FrameFg}, {"scroll bar track", FrameFg, FrameBg}},
        {{"status line", StatusFg, StatusBg}, work},
    };
    for (auto& [a, b] : pairs) {
        Area x = folded(a), y = folded(b);
        EXPECT_TRUE(x.bg >= 0 && x.bg < 8 && x.fg >= 0 && x.fg < 16) << a.name;
        EXPECT_NE(x.bg, y.bg) << a.name << " beside the " << b.name;
        // The foreground may keep its bright bit, so only the low three bits are compared. Colour
        // 9 on 1 would fail, as 9 & 7 is 1.
        EXPECT_NE(x.fg & 7, x.bg) << a.name << "'s text";
    }
}

TEST(DrawScrollBar, ThumbRunsFromTopToBottomOfTheTrack)
{
    struct Case {
        long long total, first;
        int thumb;
    } cases[] = {{23, 1, 4}, {23, 2, 23}, {1000, 1, 4}, {1000, 979, 23}, {1000, 490, 13}};
    for (auto& c : cases) {
        auto& screen = UseScreen(80, 25);
        DrawScrollBar(c.total, 22, c.first);
        EXPECT_TRUE(CellsAre(screen, 3, 80, "↑", 3, 0));
        EXPECT_TRUE(CellsAre(screen, 24, 80, "↓", 3, 0));
        for (int row = 4; row <= 23; ++row)
            if (row == c.thumb)
                EXPECT_TRUE(CellsAre(screen, row, 80, " ", 0, 3)) << c.total << " " << c.first;
            else
                EXPECT_TRUE(CellsAre(screen, row, 80, "░", 3, 0)) << c.total << " " << c.first;
    }
}

// With 22 lines and room for 22 the call draws nothing at all, neither arrows nor track, and the
// border drawn before it remains.
TEST(DrawScrollBar, LeavesTheBorderWhenEverythingFits)
{
    auto& screen = UseScreen(80, 25);
    DrawScreenFrame();
    DrawScrollBar(22, 22, 1);
    for (int row = 3; row <= 24; ++row) EXPECT_EQ(screen.at(row, 80).ch, "║");
}

// Fixed parts alone are wider than these 12 columns: the title has 18 characters, the address row
// 15 and the help hint 15. The space left for text works out below zero, and each drawing call has
// to cope with that.
TEST(DrawScreenFrame, NeverSpillsOnATinyTerminal)
{
    auto& screen = UseScreen(12, 6);
    SetFrameAddress(std::string(100, 'u'));
    DrawScreenFrame();
    ClearWorkArea();
    DrawStatusLine(std::string(100, 's'));
    DrawScrollBar(100, 3, 50);
    EXPECT_EQ(screen.spills, 0);
}
