/*
 * Checks how a text is cut into display lines and how the reader pages through them. Tables of
 * written answers pin down SplitTextLines and NaiveSplit alike, and NaiveSplit then serves as the
 * reference for random and very long texts. The reader tests go through Read, which queues keys on
 * an in-memory screen, runs the viewer and leaves its result in the static Chosen, so a test must
 * look at Chosen before the next Read. Whole pages are compared row by row with the reference
 * lines.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ui/message.h"
#include "ui/wrap.h"
#include "screen_test.h"
#include "view/text.h"

static std::vector<std::string> Lines(const TextLines& lines)
{
    std::vector<std::string> out;
    for (long long n = 1; n <= lines.count(); ++n) out.push_back(lines.line(n));
    return out;
}

// The splitting done the plain way: whole logical lines built, then
// cut by WrapNextLine.
static std::vector<std::string> NaiveSplit(const std::string& text, int width)
{
    std::vector<std::string> out;
    size_t n = text.size(), p = 0;
    while (p < n) {
        std::string line;
        char c;
        do {
            c = text[p++];
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // UTF-8 text would be dropped along with the control codes.
            if ((unsigned char)c >= 32) line += c;
            if (c == '\t') line += "        ";
        } while (p < n && c != '\n');
        // A lone dot is the end mark only with at most two bytes after its line. In x, dot, ab two
        // bytes remain, so the dot is dropped and the outer loop still reads ab; with abc three
        // remain and the dot is shown.
        if (line == "." && n - p < 3) continue;
        std::string_view rest = line;
        // The test comes last so that an empty logical line still gives one empty display line.
        do out.emplace_back(WrapNextLine(rest, width));
        while (!rest.empty());
    }
    return out;
}

TEST(SplitTextLines, BuildsDisplayLines)
{
    // A row broken at a space loses that space. The text ab, tab, cd makes 12 cells, so width 10
    // gives ab with seven spaces, then cd. Three tabs and x make 25 cells: ten spaces, one
    // dropped, ten more, one dropped, then two spaces and x.
    struct Case {
        std::string text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"", 10, {}},
        {"abc\n", 10, {"abc"}},
        {"abc", 10, {"abc"}},
        {"a\n\nb", 10, {"a", "", "b"}},
        {"\n", 10, {""}},
        {"one\r\ntwo\r\n", 10, {"one", "two"}},
        {"one\ntwo\n", 10, {"one", "two"}},
        {"a\rb", 10, {"ab"}},
        {"a\x01\x7f\xe9", 10, {"a\x7f\xe9"}},
        {"a\tb", 12, {"a        b"}},
        {"\t", 12, {"        "}},
        {"x\n.\r\n", 10, {"x"}},
        {"x\n.", 10, {"x"}},
        {"x\n.\nab", 10, {"x", "ab"}},
        {"x\n.\nabc", 10, {"x", ".", "abc"}},
        {".\nmiddle\n.\n", 10, {".", "middle"}},
        {"abcde", 5, {"abcde"}},
        {"abcdef", 5, {"abcde", "f"}},
        {"abc defgh", 5, {"abc", "defgh"}},
        {"abcde fg", 5, {"abcde", "fg"}},
        {"ab\tcd", 10, {"ab       ", "cd"}},
        {"a\x01\tbc", 10, {"a       ", "bc"}},
        {"\t\t\tx", 10, {std::string(10, ' '), std::string(10, ' '), "  x"}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Lines(SplitTextLines(c.text, c.width)), c.lines) << c.text;
        // The reference is held to the same answers, since the random tests below only show that
        // the two splitters agree.
        EXPECT_EQ(NaiveSplit(c.text, c.width), c.lines) << c.text;
    }
}

TEST(SplitTextLines, CutsLinesByCells)
{
    // Width counts cells, not bytes or characters. Each of these Japanese characters takes two, so
    // width 8 holds four of them, while width 7 holds three and leaves one cell unused.
    struct Case {
        std::string text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"日本語の文章です\r\n", 8, {"日本語の", "文章です"}},
        {"日本語の文章です", 7, {"日本語", "の文章", "です"}},
        {"\t日本語", 9, {"       ", "日本語"}},  // broken at the tab's last space
        {"ab\t日本", 11, {"ab       ", "日本"}},
        {"e\x01\xcc\x81x", 1, {"e\xcc\x81", "x"}},  // the mark stays with its base
        {"\xe2\x80\xae" "abc", 4, {"\xe2\x80\xae" "a", "bc"}},  // three marks and a letter
        {"⠁⠃⠉⠙⠑ ⠋⠛", 5, {"⠁⠃⠉⠙⠑", "⠋⠛"}},
        {"ab\xc5\x01\x84" "cd", 3, {"ab\xc5\x84", "cd"}},  // a control code left out joins a character
    };
    for (auto& c : cases) {
        EXPECT_EQ(Lines(SplitTextLines(c.text, c.width)), c.lines) << c.text;
        EXPECT_EQ(NaiveSplit(c.text, c.width), c.lines) << c.text;
    }
}

static void ExpectSplitsAsWholeLines(const std::vector<std::string>& pieces, unsigned seed,
                                     int most_pieces = 40, int widest = 20)
{
    std::mt19937 random(seed);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Gives 0 to most_pieces - 1 pieces, so empty texts come up too; most_pieces must be above
        // zero.
        int count = random() % most_pieces;
        for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
        int width = 1 + random() % widest;
        ASSERT_EQ(Lines(SplitTextLines(text, width)), NaiveSplit(text, width))
            << "width " << width << " text \"" << text << "\"";
    }
}

TEST(SplitTextLines, MatchesTheWholeLineSplittingOnRandomTexts)
{
    ExpectSplitsAsWholeLines({"a", "word", " ", "  ", "\t", "\n", "\r\n", "\r", ".", "\x01",
                              "\xc3\xa9", "longerwordthanmost"},
                             7);
}

TEST(SplitTextLines, MatchesTheWholeLineSplittingOnRandomWideTexts)
{
    // Some pieces are broken characters: 0xcc and 0x81 form a combining mark only when they meet,
    // even across the dropped 0x01, and 0xe6 0x97 lacks its third byte unless 0x81 follows.
    ExpectSplitsAsWholeLines({"日", "本語", " ", "\t", "\n", "\r\n", "\x01", "\xcc", "\x81", "e",
                              "\xe2\x80\xae", "\xe6\x97", "\xf0\x9f\x98\x80", "ＡＢＣＤＥＦＧ"},
                             11);
}

// Texts long enough for rows to be counted and wrapped many at a time.
TEST(SplitTextLines, MatchesTheWholeLineSplittingOnLongRandomTexts)
{
    ExpectSplitsAsWholeLines({"a", "word", "another", " ", "  ", "\n", "\n", "\t", "\r\n", ".",
                              "\x01", "\x7f", "\xc3\xa9", " \xcc\x81", std::string(90, 'x')},
                             13, 400, 100);
}

// An end mark just after lines counted together is dropped as after others.
TEST(SplitTextLines, DropsAnEndMarkAfterManyShortLines)
{
    // After the mark's own line two, one, no and three bytes remain, so the first three dots are
    // dropped and the last is kept. The growing line count shifts where the mark falls.
    for (int lines = 0; lines < 140; ++lines)
        for (std::string mark : {".\nab", ".\r\n\n", ".\n", ".\nabc"}) {
            std::string text = RepeatText("a\n", lines) + mark;
            ASSERT_EQ(Lines(SplitTextLines(text, 78)), NaiveSplit(text, 78)) << lines << " lines";
        }
}

TEST(SplitTextLines, FindsEveryLineOfALongText)
{
    std::string text;
    // Each seventh source line is 8 spaces and 30 letters, too wide for one row of 20. Display
    // line numbers therefore run ahead of source line numbers, and counting newlines cannot find
    // line n.
    for (int n = 1; n <= 10000; ++n)
        text += n % 7 ? "line " + std::to_string(n) + "\n" : "\t" + std::string(30, 'x') + "\r\n";
    TextLines lines = SplitTextLines(text, 20);
    std::vector<std::string> expected = NaiveSplit(text, 20);
    ASSERT_EQ(lines.count(), (long long)expected.size());
    for (long long n : {1LL, 4096LL, 4097LL, 8192LL, 8193LL, lines.count()})
        EXPECT_EQ(lines.line(n), expected[n - 1]) << n;
}

TEST(MovedTop, StaysWithinTheLastFullPage)
{
    // The greatest top is count - rows + 1, but at least 1: 100 lines on 22 rows give 79, so PgDn
    // from 70 stops there and not at 92. PgUp goes back 22 as well, from 50 to 28, and from 5 it
    // stops at 1.
    struct Case {
        long long count;
        int rows;
        long long top;
        std::string key;
        long long moved;
    } cases[] = {
        {0, 22, 1, KeyDown, 1},         {0, 22, 1, KeyEnd, 1},      {0, 22, 1, KeyPageDown, 1},
        {22, 22, 1, KeyEnd, 1},         {22, 22, 1, KeyDown, 1},    {23, 22, 1, KeyEnd, 2},
        {23, 22, 1, KeyDown, 2},        {23, 22, 2, KeyDown, 2},    {23, 22, 2, KeyUp, 1},
        {100, 22, 70, KeyPageDown, 79}, {100, 22, 5, KeyPageUp, 1}, {100, 22, 50, KeyPageUp, 28},
        {100, 22, 50, KeyHome, 1},      {100, 22, 1, KeyUp, 1},     {100, 22, 40, "x", 40},
        {100, 22, 40, KeyF10, 40},
    };
    for (auto& c : cases)
        EXPECT_EQ(MovedTop(c.key, c.top, c.count, c.rows), c.moved)
            << c.count << " lines, top " << c.top;
}

TEST(FileSizeText, GivesKibibytesWithTwoDecimals)
{
    EXPECT_EQ(FileSizeText(0), "File size: 0.00 KiB");
    EXPECT_EQ(FileSizeText(1536), "File size: 1.50 KiB");
    EXPECT_EQ(FileSizeText(10 * 1048576), "File size: 10240.00 KiB");
}

static std::string Numbered(int lines)
{
    std::string text;
    for (int n = 1; n <= lines; ++n) text += "line " + std::to_string(n) + "\r\n";
    return text;
}

// What the last Read returned.
static ViewerChoice Chosen;

// Shows text of host/0/text in the reader on an 80 x 25 screen, with the
// keys given, until it returns or the keys run out.
static MemoryScreen& Read(const std::string& text, std::vector<MemoryScreen::ScriptedKey> keys)
{
    MemoryScreen& screen = UseScreen(80, 25);
    for (auto& k : keys) screen.type(k.key, k.after_ms);
    Chosen = ViewResource(text, "host/0/text", ReadText);
    return screen;
}

TEST(ReadText, DrawsAPageWithItsStatusLine)
{
    // The first line is 8 bytes, as is each numbered line with its CR LF: 32 bytes in all, or 0.03
    // KiB.
    MemoryScreen& screen = Read("first\tx\n" + Numbered(3), {});
    EXPECT_TRUE(CellsAre(screen, 3, 2, "first        x", ReaderFg, ReaderBg));
    EXPECT_TRUE(CellsAre(screen, 4, 2, "line 1", ReaderFg, ReaderBg));
    EXPECT_TRUE(CellsAre(screen, 6, 2, "line 3" + std::string(72, ' '), ReaderFg, ReaderBg));
    EXPECT_TRUE(CellsAre(screen, 7, 2, std::string(78, ' '), ReaderFg, ReaderBg));
    EXPECT_EQ(screen.text(25, 1, 21), " File size: 0.03 KiB ");
    for (int row = 3; row <= 24; ++row) EXPECT_EQ(screen.at(row, 80).ch, "║");
    EXPECT_FALSE(screen.visible);
}

TEST(ReadText, EndShowsTheLastFullPageWithTheThumbAtTheBottom)
{
    MemoryScreen& one = Read(Numbered(23), {{KeyEnd}});
    EXPECT_EQ(one.text(3, 2, 6), "line 2");
    EXPECT_EQ(one.text(24, 2, 7), "line 23");
    EXPECT_EQ(one.at(3, 80).ch, "↑");
    EXPECT_EQ(one.at(23, 80).bg, FrameFg);
    EXPECT_EQ(one.at(4, 80).ch, "░");

    MemoryScreen& fits = Read(Numbered(22), {{KeyEnd}});
    EXPECT_EQ(fits.text(3, 2, 6), "line 1");
    EXPECT_EQ(fits.at(3, 80).ch, "║");

    MemoryScreen& long_ = Read(Numbered(1000), {{KeyEnd}, {KeyPageUp}, {KeyUp}});
    EXPECT_EQ(long_.text(3, 2, 8), "line 956");
}

TEST(ReadText, RefreshIsLimitedToTwiceASecond)
{
    MemoryScreen& soon = Read("text", {{KeyF5, 480}});
    EXPECT_EQ(Chosen.action, ViewerAction::None);
    EXPECT_GE(soon.clock, 1004.4);

    // The delays add up, so this F5 comes at 550 ms, past the half second. The Down before it does
    // not start the wait anew.
    Read("text", {{KeyDown, 100}, {KeyF5, 450}});
    EXPECT_EQ(Chosen.action, ViewerAction::Reload);
}

TEST(ReadText, ALongTextLaidOutAStretchAtATimeEndsOnItsLastPage)
{
    MemoryScreen& screen = Read(Numbered(300000), {{KeyEnd}});
    EXPECT_EQ(screen.text(3, 2, 12), "line 299979 ");
    EXPECT_EQ(screen.text(24, 2, 12), "line 300000 ");
    EXPECT_EQ(screen.at(23, 80).bg, FrameFg);
}

// What a row of the reader shows of a display line: the line drawn alone.
static std::string ShownRow(const std::string& line)
{
    // WriteText draws on the screen Term points to, so Term is aimed at this one-row screen and
    // put back before the local screen is destroyed.
    MemoryScreen row(80, 1);
    Terminal* was = Term;
    Term = &row;
    WriteText(line);
    Term = was;
    return row.text(1, 1, 78);
}

// The rows 3 to 24 show the display lines from top on, each as drawn alone.
static ::testing::AssertionResult ShowsLinesFrom(const MemoryScreen& screen,
                                                 const std::vector<std::string>& lines,
                                                 long long top)
{
    for (int row = 3; row <= 24; ++row) {
        // Screen row 3 holds line top, at index top - 1. Rows past the last line must be blank, so
        // leftovers of an earlier page fail.
        size_t n = top - 1 + (row - 3);
        std::string want = n < lines.size() ? ShownRow(lines[n]) : std::string(78, ' ');
        if (screen.text(row, 2, 78) != want)
            return ::testing::AssertionFailure() << "row " << row << ": \"" << screen.text(row, 2, 78)
                                                 << "\" instead of \"" << want << "\"";
    }
    return ::testing::AssertionSuccess();
}

// Pages of every shape the row index counts in its own way: the place after
// End, PgDn and Home, and the scroll bar, against the whole-line splitting.
TEST(ReadText, EveryShapeOfPageEndsHomesAndPagesAsItsLinesSay)
{
    std::string words, wide, flood = "a";
    for (int n = 0; n < 3000; ++n) words += "word" + std::to_string(n % 10) + " ";
    for (int n = 0; n < 40; ++n) wide += "日本語のテキスト、ह\xe0\xa4\xbf\xe0\xa4\x82दी и ελληνικά ";
    // The marks add no cells, so this line has 100001 bytes yet is one cell wide.
    for (int n = 0; n < 50000; ++n) flood += "\xcc\x81";
    std::string many_short, long_at_end, tabs, controls;
    for (int n = 0; n < 70000; ++n) many_short += "line " + std::to_string(n) + "\r\n";
    long_at_end = many_short + words + "\n" + wide + "\n" + std::string(200, 'y');
    for (int n = 0; n < 3000; ++n) tabs += "a\tb\t" + std::string(n % 90, 'c') + "\n";
    // Two control codes are left out of each line, so its bytes overstate its width: with 72
    // letters z it has 80 bytes but 78 cells, and fits one row.
    for (int n = 0; n < 3000; ++n) controls += "x\x01y\x1b[31m" + std::string(n % 100, 'z') + "\r\n";
    struct Shape {
        const char* name;
        std::string text;
    } shapes[] = {
        {"empty lines", std::string(70000, '\n') + "last"},
        {"short lines", many_short},
        {"long lines at the end", long_at_end},
        {"lines exactly the width", std::string(78, 'w') + "\n" + std::string(79, 'w') + "\n" +
                                        RepeatText(std::string(78, 'v') + "\n", 5000)},
        {"tabs", tabs},
        {"control codes", controls},
        {"one huge line", words + words + words},
        {"endless marks", "first\n" + flood + "\n" + many_short.substr(0, 500)},
        {"end mark", many_short + ".\r\n"},
    };
    for (auto& shape : shapes) {
        std::vector<std::string> lines = NaiveSplit(shape.text, 78);
        // A full page is 22 lines: with 30 lines the last one starts at 9.
        long long last_top = std::max<long long>(1, lines.size() - 21);
        MemoryScreen& end = Read(shape.text, {{KeyEnd}});
        EXPECT_TRUE(ShowsLinesFrom(end, lines, last_top)) << shape.name;
        if (lines.size() > 22) {
            EXPECT_EQ(end.at(23, 80).bg, FrameFg) << shape.name;
        }
        MemoryScreen& down = Read(shape.text, {{KeyPageDown}});
        EXPECT_TRUE(ShowsLinesFrom(down, lines, std::min<long long>(23, last_top))) << shape.name;
        // Home is pressed from near the end, so the first page has to be found again, not just
        // left standing.
        MemoryScreen& home = Read(shape.text, {{KeyEnd}, {KeyUp}, {KeyHome}});
        EXPECT_TRUE(ShowsLinesFrom(home, lines, 1)) << shape.name;
    }
}

// A line of no more bytes than the width is laid out as one row without
// being measured: no character may take more cells than it has bytes.
TEST(SplitTextLines, NoCharacterTakesMoreCellsThanBytes)
{
    // Encodes one code point in one to four bytes: 0xe9 becomes 0xc0 | 3 and 0x80 | 0x29, that is
    // 0xc3 0xa9.
    auto utf8 = [](char32_t code) {
        std::string out;
        if (code < 0x80) return out += char(code);
        if (code < 0x800) return out += {char(0xc0 | code >> 6), char(0x80 | (code & 0x3f))};
        if (code < 0x10000)
            return out += {char(0xe0 | code >> 12), char(0x80 | (code >> 6 & 0x3f)),
                           char(0x80 | (code & 0x3f))};
        return out += {char(0xf0 | code >> 18), char(0x80 | (code >> 12 & 0x3f)),
                       char(0x80 | (code >> 6 & 0x3f)), char(0x80 | (code & 0x3f))};
    };
    for (char32_t code = 0; code < 0x110000; ++code) {
        if (code >= 0xd800 && code < 0xe000) continue;
        // The added U+FE0F asks for the emoji form, which can widen the character before it; its
        // own three bytes count toward the limit too.
        std::string character = utf8(code), presented = character + "\xef\xb8\x8f";
        ASSERT_LE(TextWidth(character), int(character.size())) << std::hex << uint32_t(code);
        ASSERT_LE(TextWidth(presented), int(presented.size())) << std::hex << uint32_t(code);
    }
}
