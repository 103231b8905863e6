/*
 * Drives the help box and the setup notice on a fake screen whose keys are put in beforehand, then
 * reads back the cells they left. A wide screen must show the whole text with exact places and
 * colours, a small one just its first 15 lines. UseScreen comes before the drawing call in each
 * case, since that call takes no screen argument and finds the screen by itself.
 */
#include "ui/help.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/message.h"
#include "screen_test.h"

TEST(ShowHelp, BoxesOnAWideScreen)
{
    using Lines = std::vector<std::string>;
    struct Case {
        int mode, top;
        Lines lines;
    } cases[] = {
        {1, 5,
         {"Available keys in menu mode:", "", "Up/Down: select next/previous link",
          "Home/End: Jump to the start/end of the", "menu", "Enter: follow the selected link",
          "BackSpc: Go back in history", "TAB: Enter a new URL", "F1: Display this help screen",
          "F5: Refresh current ressource", "F10: Setup (not yet implemented)",
          "Esc: Quit Tallowmarten", "", "Press any key..."}},
        {2, 6,
         {"Available keys in text reader mode:", "", "Up/Down: Scroll the text up/down",
          "PgUp/PgDown: Scroll whole page of text", "Home/End: Jump to the start/end of the",
          "file", "BackSpc: Go back in history", "TAB: Enter a new URL",
          "F1: Display this help screen", "F5: Refresh current file", "Esc: Quit Tallowmarten", "",
          "Press any key..."}},
    };
    for (auto& c : cases) {
        auto& screen = UseScreen(80, 25);
        screen.type("x");
        ShowHelp(HelpMode(c.mode));
        // The 40 bars and two corners fill columns 20 to 61, which leaves 19 columns free on
        // either side of an 80-column screen.
        std::string edge = RepeatText("═", 40);
        EXPECT_TRUE(CellsAre(screen, c.top - 1, 20, "╔" + edge + "╗", 0, 4));
        for (size_t k = 0; k < c.lines.size(); ++k) {
            const std::string& line = c.lines[k];
            EXPECT_TRUE(CellsAre(screen, c.top + k, 22, line, 14, 4));
            // Text starts at column 22 and the right edge is at 61, so 39 cells lie between; the
            // longest line has 38 characters and leaves one blank.
            EXPECT_TRUE(CellsAre(screen, c.top + k, 22 + line.size(),
                                 std::string(39 - line.size(), ' '), 0, 4));
            EXPECT_EQ(screen.at(c.top + k, 61).ch, "║");
        }
        EXPECT_TRUE(CellsAre(screen, c.top + c.lines.size(), 20, "╚" + edge + "╝", 0, 4));
        EXPECT_TRUE(screen.script.empty());
        EXPECT_EQ(screen.pending, "") << "the closing key never reaches the viewer";
    }
}

TEST(ShowHelp, NarrowScreensShowTheFirst15LinesOnly)
{
    struct Case {
        int mode, cols, rows, top;
        std::string last;
    } cases[] = {
        {1, 50, 25, 5, "Esc: Quit Tallowmarten"},
        {1, 40, 20, 2, "Esc: Quit Tallowmarten"},
        {2, 40, 20, 2, ""},
        {2, 63, 25, 5, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.cols);
        auto& screen = UseScreen(c.cols, c.rows);
        screen.type(KeyEnter);
        ShowHelp(HelpMode(c.mode));
        bool framed = false;
        // The left edge moves with the screen width, so its column is searched for; both corners
        // must share it, with exactly 15 rows between them.
        for (int col = 1; col <= c.cols && !framed; ++col)
            framed = screen.text(c.top - 1, col, 1) == "╔" && screen.text(c.top + 15, col, 1) == "╚";
        EXPECT_TRUE(framed);
        std::string lastRow = screen.text(c.top + 14);
        EXPECT_NE(lastRow.find("║ " + c.last + " "), std::string::npos) << lastRow;
        for (int row = 1; row <= c.rows; ++row)
            EXPECT_EQ(screen.text(row).find("Press any key"), std::string::npos);
        EXPECT_EQ(screen.spills, 0);
    }
}

TEST(ShowSetupNotice, StaysTwoSeconds)
{
    auto& screen = UseScreen(80, 25);
    screen.pending = "x";
    ShowSetupNotice();
    EXPECT_TRUE(CellsAre(screen, 12, 22, "Setup menu not implemented yet! Sorry.", 14, 4));
    // 1002.0 means two seconds only if the screen's clock starts at 1000. The key waiting
    // beforehand must be gone by then.
    EXPECT_NEAR(screen.clock, 1002.0, 1e-6);
    EXPECT_EQ(screen.pending, "");
}
