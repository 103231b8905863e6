#include "screen/cells.h"

#include <gtest/gtest.h>

TEST(TextWidth, CountsCellsNotBytes)
{
    struct Case {
        const char* name;
        std::string text;
        int width;
    } cases[] = {
        {"ascii", "Gopher menu", 11},
        {"latin accents", "café déjà", 9},
        {"cjk", "日本語", 6},
        {"fullwidth", "ＡＢ", 4},
        {"emoji", "\xf0\x9f\x98\x80", 2},
        {"combining acute on e", "e\xcc\x81", 1},
        {"zero-width joiner between emoji", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9", 4},
        {"lone combining mark", "\xcc\x81", 0},
        {"braille", "⠁⠃⠉", 3},
        {"box drawing", "╔═╗", 3},
        {"broken sequence: each byte a cell", "\xe6\x97", 2},
        {"overlong encoding", "\xc0\xaf", 2},
        {"surrogate", "\xed\xa0\x80", 3},
        {"lone continuation", "\x80x", 2},
        {"empty", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TextWidth(c.text), c.width) << c.name;
}

TEST(NextCell, KeepsZeroWidthCharactersWithTheirBase)
{
    std::string text = "ae\xcc\x81\xcc\xa7日x";
    CellSpan a = NextCell(text, 0), e = NextCell(text, 1), wide = NextCell(text, 6);
    EXPECT_EQ(a.bytes, 1u);
    EXPECT_EQ(e.bytes, 5u);
    EXPECT_EQ(e.width, 1);
    EXPECT_EQ(wide.bytes, 3u);
    EXPECT_EQ(wide.width, 2);
}
