#include <gtest/gtest.h>

#include "term/memory_screen.h"

TEST(SafeText, ShowsControlCodesAsMarks)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain text", "plain text"},
        {"\x1b[2J", "?[2J"},
        {std::string("a\0b", 3), "a?b"},
        {"tab\there", "tab\there"},  // the history line of a search keeps its tab
        {"bell\a", "bell?"},
        {"del\x7f", "del?"},
        {"\xc2\x9b" "31m", "??31m"},        // C1 CSI in UTF-8, one mark a byte
        {"\xc2\xa0\xe2\x95\x94", "\xc2\xa0\xe2\x95\x94"},  // other UTF-8 stays
        {"line\nfeed", "line\nfeed"},
    };
    for (auto& c : cases) EXPECT_EQ(SafeText(c.in), c.out) << c.in;
}

TEST(WriteText, LineFeedsMoveToTheNextRowAndNothingEscapesTheScreen)
{
    MemoryScreen screen(10, 3);
    Term = &screen;
    WriteText("ab\ncd", true);
    WriteText("\x1b" "c");
    EXPECT_EQ(screen.text(1, 1, 2), "ab");
    EXPECT_EQ(screen.text(2, 1, 2), "cd");
    EXPECT_EQ(screen.text(3, 1, 2), "?c");
    EXPECT_EQ(screen.row, 3);
    EXPECT_EQ(screen.col, 3);
}
