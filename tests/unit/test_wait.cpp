// The one wait for a key: a resize draws what is open again at the new
// size and ends nothing; Ctrl-L sends the screen again; only a key ends it.
#include "ui/wait.h"

#include <gtest/gtest.h>

#include "ui/help.h"
#include "ui/message.h"
#include "term/terminal.h"
#include "screen_test.h"
#include "view/menu.h"

namespace {

// Where the box with text on its first line is framed: its top-left corner.
bool FindBox(const MemoryScreen& screen, const std::string& first, int& row, int& col)
{
    for (row = 2; row < screen.rows; ++row)
        for (col = 1; col + 2 < screen.cols; ++col)
            if (screen.text(row, col, 1) == "║" && screen.text(row, col + 2, int(first.size())) == first) {
                --row;
                return screen.text(row, col, 1) == "╔";
            }
    return false;
}

// The frame stands whole at the screen's size.
bool FrameIsWhole(const MemoryScreen& screen)
{
    bool sides = true;
    for (int row = 3; row < screen.rows; ++row)
        sides = sides && screen.at(row, 1).ch == "║" && screen.at(row, screen.cols).ch == "║";
    return sides && screen.at(2, 1).ch == "╔" && screen.at(2, screen.cols).ch == "╗" &&
           screen.text(1).find("Tallowmarten") != std::string::npos;
}

}  // namespace

TEST(WaitForKey, ABoxStaysOpenThroughAResizeUntilAKey)
{
    struct Case {
        const char* what;
        void (*show)();
        std::string first;
    } cases[] = {
        {"help", [] { ShowHelp(HelpMode::Menu); }, "Available keys in menu mode:"},
        {"notice", [] { ShowMessage("Done. Press any key...", -1); }, "Done. Press any key..."},
    };
    for (auto& c : cases) {
        MemoryScreen& screen = UseScreen(80, 25);
        screen.typeResize(100, 30);
        screen.typeResize(60, 22);
        screen.type("x");
        screen.type("y");
        c.show();
        EXPECT_EQ(screen.script.size(), 1u) << c.what << ": only the key closed it";
        int row, col;
        ASSERT_TRUE(FindBox(screen, c.first, row, col)) << c.what;
        EXPECT_TRUE(FrameIsWhole(screen)) << c.what;
        EXPECT_EQ(screen.cols, 60);
    }
}

TEST(WaitForKey, CtrlLSendsTheScreenAgainAndWaitsOn)
{
    MemoryScreen& screen = UseScreen(80, 25);
    screen.type(KeyRepaint);
    screen.type(KeyRepaint);
    screen.type("k");
    EXPECT_EQ(WaitForKey(), "k");
    EXPECT_EQ(screen.repaints, 2);
}

TEST(WaitForKey, ATooSmallWindowShowsSoUntilItIsBigEnough)
{
    MemoryScreen& screen = UseScreen(80, 25);
    screen.typeResize(30, 10);
    screen.type("a");  // dropped while too small
    screen.typeResize(50, 20);
    screen.type("k");
    EXPECT_EQ(WaitForKey(), "k");
    EXPECT_TRUE(FrameIsWhole(screen));
}

// Each layer open is drawn again, first to last, over the frame.
TEST(WaitForKey, AResizeDrawsThePageBeneathABoxAgain)
{
    MemoryScreen& screen = UseScreen(80, 25);
    screen.type(KeyF1);
    screen.typeResize(100, 30);
    ViewResource("0Text\t/t\th\t70\r\n", "somehost/1", BrowseMenu);  // the help still open
    EXPECT_TRUE(FrameIsWhole(screen));
    EXPECT_TRUE(CellsAre(screen, 3, 2, std::string(98, ' '), InfoFg, MenuBg));
    EXPECT_TRUE(CellsAre(screen, 4, 2, " [TXT]", SelectedLabelFg, SelectedBg));
    EXPECT_EQ(screen.text(30, 1, 21), " URL: gopher://h/0/t ");
    int row, col;
    EXPECT_TRUE(FindBox(screen, "Available keys in menu mode:", row, col));
}

// Keys that came while the page was drawn are dropped, so that a held key
// queues no moves, but never an Escape; a dialog's wait drops them all.
TEST(WaitOnce, DropsTheKeysTypedWhileThePageWasDrawnButAnEscape)
{
    MemoryScreen& screen = UseScreen(80, 25);
    screen.typeTogether({"a", KeyDown, KeyEscape, "b"});
    screen.type("k");
    EXPECT_EQ(WaitOnce(), "a");
    EXPECT_EQ(WaitOnce(), KeyEscape);
    EXPECT_EQ(WaitOnce(), "k");

    screen.typeTogether({"a", KeyEscape, "b"});
    screen.type("k");
    EXPECT_EQ(WaitForKey(), "a");
    EXPECT_EQ(WaitForKey(), "k");
}
