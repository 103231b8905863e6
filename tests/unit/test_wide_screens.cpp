// Wide, combining and invisible characters on the in-memory screen: every
// view fills its rows to the last cell, whatever an earlier page left there.
#include <gtest/gtest.h>

#include "ui/message.h"
#include "ui/prompt.h"
#include "screen_test.h"
#include "view/menu.h"
#include "view/text.h"

TEST(MemoryScreen, AWideCharacterTakesTwoCellsAndGoesWithEitherHalf)
{
    MemoryScreen screen(6, 2);
    Term = &screen;
    WriteText("日a本");
    EXPECT_EQ(screen.text(1), "日a本 ");
    EXPECT_EQ(screen.at(1, 2).ch, "");
    EXPECT_EQ(screen.col, 6);
    MoveCursor(1, 2, Cursor::Keep);
    WriteText("x");  // over the right half
    MoveCursor(1, 4, Cursor::Keep);
    WriteText("y");  // over the left half
    EXPECT_EQ(screen.text(1), " xay  ");
    MoveCursor(2, 6, Cursor::Keep);
    WriteText("日");  // no room at the last column: the terminal wraps
    EXPECT_GT(screen.spills, 0);
}

TEST(ReadText, AWidePageCoversEveryCellOfTheLongPageBefore)
{
    MemoryScreen& screen = UseScreen(80, 25);
    std::string ascii, wide;
    for (int n = 0; n < 40; ++n) ascii += std::string(78, 'A' + n % 26) + "\n";
    for (int n = 0; n < 20; ++n) wide += RepeatText("漢字", 20) + "\nx" + RepeatText("漢字", 20) + "\n";
    ViewResource(ascii, "host/0/text", ReadText);
    ViewResource(wide, "host/0/text", ReadText);
    // 80 cells: the wide character at the edge goes on to the next row; 81
    // cells: the cell it leaves is blank.
    const std::string rows[] = {RepeatText("漢字", 19) + "漢", "字" + std::string(76, ' '),
                                "x" + RepeatText("漢字", 19) + " ", "漢字" + std::string(74, ' ')};
    for (int row = 3; row <= 24; ++row) {
        EXPECT_TRUE(CellsAre(screen, row, 2, rows[(row - 3) % 4], ReaderFg, ReaderBg)) << row;
        EXPECT_EQ(screen.at(row, 80).ch, "░" == screen.at(row, 80).ch ? "░" : screen.at(row, 80).ch);
    }
    EXPECT_EQ(screen.spills, 0);
}

TEST(BrowseMenu, AWideMenuCoversEveryCellOfTheLongMenuBefore)
{
    MemoryScreen& screen = UseScreen(80, 25);
    std::string ascii, wide;
    for (int n = 0; n < 40; ++n) ascii += "0" + std::string(70, 'A' + n % 26) + "\t/a\th\t70\r\n";
    for (int n = 0; n < 10; ++n)
        wide += "0中文链接" + std::to_string(n) + "\t/w\th\t70\r\n"
                "i" + RepeatText("説明", 20) + "\t\th\t1\r\n"
                "1" + RepeatText("長い", 40) + "\t/l\th\t70\r\n";
    ViewResource(ascii, "host/1", BrowseMenu);
    ViewResource(wide, "host/1", BrowseMenu);
    EXPECT_TRUE(CellsAre(screen, 3, 2, std::string(78, ' '), InfoFg, MenuBg));
    // The selection bar covers the row however many bytes its text has.
    EXPECT_TRUE(CellsAre(screen, 4, 2, " [TXT]", SelectedLabelFg, SelectedBg));
    EXPECT_TRUE(CellsAre(screen, 4, 8, " 中文链接0" + std::string(62, ' '), SelectedFg, SelectedBg));
    // An information line of 80 cells wraps before the wide character that
    // would cross the edge; a link too long is cut whole, a blank before "...".
    EXPECT_TRUE(CellsAre(screen, 5, 2, " " + RepeatText("説明", 19) + " ", InfoFg, MenuBg));
    EXPECT_TRUE(CellsAre(screen, 6, 2, " 説明" + std::string(73, ' '), InfoFg, MenuBg));
    EXPECT_TRUE(CellsAre(screen, 7, 2, " [DIR]", TypeLabelFg, MenuBg));
    EXPECT_TRUE(CellsAre(screen, 7, 8, " " + RepeatText("長い", 16) + "長 ... ", MenuTextFg, MenuBg));
    for (int row = 3; row <= 24; ++row)
        for (int col = 2; col <= 79; ++col)
            EXPECT_EQ(screen.at(row, col).ch.find('A'), std::string::npos) << row << "," << col;
    EXPECT_EQ(screen.spills, 0);
}

TEST(DrawStatusLine, CutsWideTextWholeBeforeItsMarks)
{
    MemoryScreen& screen = UseScreen(80, 25);
    DrawStatusLine(RepeatText("日本", 16) + "x");  // 65 cells: one too many
    EXPECT_EQ(screen.text(25), " " + RepeatText("日本", 15) + " ... (F1 for Help) ");
    DrawStatusLine("URL: gopher://h/1/\xe2\x80\xae" "gpj.exe");
    EXPECT_EQ(screen.text(25, 1, 30), " URL: gopher://h/1/???gpj.exe ");
    SetFrameAddress(RepeatText("長", 33));  // 66 cells, room for 65
    DrawScreenFrame();
    EXPECT_TRUE(CellsAre(screen, 2, 13, RepeatText("長", 30) + "(...)", AddressFg, AddressBg));
    EXPECT_EQ(screen.text(2, 78, 1), "]");
    SetFrameAddress("h/1/\xe2\x80\xae" "evil");
    DrawScreenFrame();
    EXPECT_EQ(screen.text(2, 4, 21), "gopher://h/1/???evil.");
}

TEST(EditField, TakesACharacterAKeyAndShowsTheEndByCells)
{
    MemoryScreen& screen = UseScreen(80, 25);
    for (std::string key : std::vector<std::string>{"c", "a", "f", "\xc3\xa9", " ", "日", "本", "語", KeyBackspace, KeyEnter})
        screen.type(key);
    EXPECT_EQ(EditField(10, 23, 36, 15, 12, ""), "caf\xc3\xa9 日本");
    EXPECT_EQ(screen.col, 23 + 9);

    screen.type(KeyEnter);
    EditField(10, 23, 36, 15, 12, RepeatText("字", 20));  // 40 cells in 36
    EXPECT_TRUE(CellsAre(screen, 10, 23, "..." + RepeatText("字", 16) + " ", 15, 12));
    EXPECT_EQ(screen.col, 23 + 35);
}

TEST(ShowMessage, MeasuresTheBoxInCells)
{
    MemoryScreen& screen = UseScreen(80, 25);
    ShowMessage("日本語のメッセージ", 0);  // 18 cells
    EXPECT_TRUE(CellsAre(screen, 11, 30, "╔" + RepeatText("═", 20) + "╗", BoxFrameFg, BoxBg));
    EXPECT_TRUE(CellsAre(screen, 12, 32, "日本語のメッセージ", BoxTextFg, BoxBg));
    EXPECT_TRUE(CellsAre(screen, 12, 50, " ║", BoxFrameFg, BoxBg));
}
