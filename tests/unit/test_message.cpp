#include "ui/message.h"
#include "ui/wrap.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen_test.h"
#include "shell/session.h"

static const std::string BrokenLink =
    "The selected link appears to be broken. I won't follow it!\n\nPress any key...";

static std::vector<std::string> WrapAll(std::string_view text, int width)
{
    // The view is passed by value, so shortening it here leaves the caller's text alone. The loop
    // relies on each call taking something away, even when a character is wider than the line.
    std::vector<std::string> lines;
    while (!text.empty()) lines.emplace_back(WrapNextLine(text, width));
    return lines;
}

struct WrapCase {
    std::string text;
    int width;
    std::vector<std::string> lines;
};

TEST(WrapNextLine, BreaksAtLineFeedsThenSpacesThenHard)
{
    // A line feed or space may sit just past the width and still end the line, so "abcde fg" fits
    // 5. The character broken at is dropped: "ab  cd" on 4 breaks at the second space and keeps
    // the first. A final line feed adds no empty line.
    const WrapCase cases[] = {
        {BrokenLink, 40,
         {"The selected link appears to be broken.", "I won't follow it!", "", "Press any key..."}},
        {"abcde", 5, {"abcde"}},
        {"abcde fg", 5, {"abcde", "fg"}},          // space just past the width
        {"abcdef", 5, {"abcde", "f"}},             // one word too long: cut hard
        {" abcdefgh", 5, {"", "abcde", "fgh"}},    // leading space, then a long word
        {"ab  cd ef", 4, {"ab ", "cd", "ef"}},     // the last space within reach
        {"ab\ncd", 10, {"ab", "cd"}},
        {"ab\n\ncd\n", 10, {"ab", "", "cd"}},
        {"abc\ndef ghi", 3, {"abc", "def", "ghi"}},  // line feed at width + 1
        {"a b c d", 3, {"a b", "c d"}},
    };
    for (auto& c : cases) EXPECT_EQ(WrapAll(c.text, c.width), c.lines) << c.text;
}

TEST(WrapNextLine, CountsCellsAndKeepsCharactersWhole)
{
    // Width counts cells, not bytes: on 7, three wide characters take 6 and a fourth would need 8,
    // so it moves on. Combining marks take no cell and stay with their base. The bytes of a broken
    // character and of a bidi override take one cell each, so the override may be split between
    // lines.
    const WrapCase cases[] = {
        {"日本語の文章です", 8, {"日本語の", "文章です"}},
        {"日本語の文章です", 7, {"日本語", "の文章", "です"}},  // the wide one at the edge moves on
        {"ab日本", 3, {"ab", "日", "本"}},
        {"日本 語", 4, {"日本", "語"}},                      // a space just past the width
        {"日本 語", 5, {"日本", "語"}},
        {"caf\xc3\xa9 d\xc3\xa9j\xc3\xa0", 4, {"caf\xc3\xa9", "d\xc3\xa9j\xc3\xa0"}},
        {"e\xcc\x81\xcc\xa7" "abc", 2, {"e\xcc\x81\xcc\xa7" "a", "bc"}},
        {"ab \xcc\x81" "cd", 3, {"ab \xcc\x81", "cd"}},  // a space with a mark on it is no break
        {"⠁⠃⠉⠙⠑ ⠋⠛", 5, {"⠁⠃⠉⠙⠑", "⠋⠛"}},
        {"日x", 1, {"", "x"}},                               // wider than any line: blank
        {"\xe6\x97" "abc", 3, {"\xe6\x97" "a", "bc"}},      // broken bytes: a cell each
        // a bidi override shows as three marks, which wrap like other cells
        {"\xe2\x80\xae", 1, {"\xe2", "\x80", "\xae"}},
        {"\xe2\x80\xae" "a", 2, {"\xe2\x80", "\xae" "a"}},
        {"a\x1b\xe2\x80\xae" "bc", 3, {"a\x1b\xe2", "\x80\xae" "b", "c"}},
        {"ab \xe2\x80\xae", 4, {"ab", "\xe2\x80\xae"}},   // a word of marks moves on whole
    };
    for (auto& c : cases) EXPECT_EQ(WrapAll(c.text, c.width), c.lines) << c.text << " in " << c.width;
}

TEST(WrapNextLine, TakesLinesOutOfTheTextWithoutCopying)
{
    std::string big(10'000'000, 'w');
    // Puts a space after every 70 letters, so a full line takes 71 bytes with its space.
    for (size_t i = 70; i < big.size(); i += 71) big[i] = ' ';
    std::string_view rest = big;
    size_t lines = 0;
    while (!rest.empty()) {
        std::string_view line = WrapNextLine(rest, 70);
        // Each line must point into the original buffer, which a copied string would not.
        ASSERT_GE(line.data(), big.data());
        ASSERT_LE(line.data() + line.size(), big.data() + big.size());
        ++lines;
    }
    // This is the division by 71 rounded up, because the 5 letters left after 140845 full lines
    // make one more.
    EXPECT_EQ(lines, (big.size() + 70) / 71);
}

TEST(ShowMessage, CentresTheWrappedTextInAFramedBox)
{
    auto& screen = UseScreen(80, 25);
    ShowMessage(BrokenLink, 0);
    std::string edge = RepeatText("═", 41);
    EXPECT_TRUE(CellsAre(screen, 9, 19, "╔" + edge + "╗", 0, 4));
    EXPECT_TRUE(CellsAre(screen, 14, 19, "╚" + edge + "╝", 0, 4));
    const char* lines[] = {"The selected link appears to be broken.", "I won't follow it!", "",
                           "Press any key..."};
    for (int k = 0; k < 4; ++k) {
        std::string line = lines[k];
        EXPECT_TRUE(CellsAre(screen, 10 + k, 19, "║ ", 0, 4));
        EXPECT_TRUE(CellsAre(screen, 10 + k, 21, line, 14, 4));
        EXPECT_TRUE(CellsAre(screen, 10 + k, 21 + line.size(), std::string(40 - line.size(), ' '), 0, 4));
        EXPECT_TRUE(CellsAre(screen, 10 + k, 61, "║", 0, 4));
    }
    EXPECT_EQ(screen.at(8, 19).bg, 0);
    EXPECT_EQ(screen.at(10, 62).bg, 0);
    EXPECT_FALSE(screen.visible);
}

TEST(ShowMessage, WrapWidthIsHalfTheScreenButAtLeast30)
{
    struct Case {
        int cols, width;
    } cases[] = {{59, 30}, {60, 30}, {100, 50}, {40, 30}};
    for (auto& c : cases) {
        auto& screen = UseScreen(c.cols, 25);
        ShowMessage(std::string(2 * c.width, 'x'), 0);
        int left = (c.cols - c.width) / 2 - 1;
        EXPECT_TRUE(CellsAre(screen, 10, left, "╔" + RepeatText("═", c.width + 2) + "╗", 0, 4))
            << c.cols;
        EXPECT_TRUE(CellsAre(screen, 11, left + 2, std::string(c.width, 'x'), 14, 4));
        EXPECT_TRUE(CellsAre(screen, 12, left + 2, std::string(c.width, 'x'), 14, 4));
        EXPECT_EQ(screen.text(13, left, 1), "╚");
    }
}

TEST(ShowMessage, ShowsAtMost15Lines)
{
    std::string text;
    for (int k = 1; k <= 20; ++k) text += "line " + std::to_string(k) + "\n";
    struct Case {
        int cols, rows, top;
    } cases[] = {{80, 25, 5}, {40, 20, 2}};
    for (auto& c : cases) {
        auto& screen = UseScreen(c.cols, c.rows);
        ShowMessage(text, 0);
        EXPECT_EQ(screen.text(c.top - 1, (c.cols - 7) / 2 - 1, 1), "╔");
        EXPECT_EQ(screen.text(c.top, (c.cols - 7) / 2 + 1, 6), "line 1");
        EXPECT_EQ(screen.text(c.top + 14, (c.cols - 7) / 2 + 1, 7), "line 15");
        EXPECT_EQ(screen.text(c.top + 15, (c.cols - 7) / 2 - 1, 1), "╚");
        EXPECT_EQ(screen.spills, 0);
    }
}

TEST(ShowMessage, EmptyTextGivesTheTwoEdges)
{
    auto& screen = UseScreen(80, 25);
    ShowMessage("", 0);
    EXPECT_TRUE(CellsAre(screen, 11, 39, "╔══╗", 0, 4));
    EXPECT_TRUE(CellsAre(screen, 12, 39, "╚══╝", 0, 4));
}

TEST(ShowMessage, WaitsAsAskedThenDiscardsKeys)
{
    struct Case {
        int wait;
        std::string pending;  // a key already typed
        double waited;        // seconds on the screen's clock
        size_t scripted;      // keys left unread in the script
    } cases[] = {{1200, "p", 1.2, 1}, {-1, "", 0.25, 0}, {0, "p", 0, 1}, {-5, "p", 0, 1}};
    for (auto& c : cases) {
        auto& screen = UseScreen(80, 25);
        screen.type("k", 250);
        screen.pending = c.pending;
        double start = screen.clock;
        ShowMessage("Hello", c.wait);
        EXPECT_NEAR(screen.clock - start, c.waited, 1e-6) << c.wait;
        EXPECT_EQ(screen.script.size(), c.scripted) << c.wait;
        EXPECT_EQ(screen.pending, "") << c.wait;
        EXPECT_EQ(screen.text(12, 38, 5), "Hello");
    }
}

// The shell's messages: a plain line in batch mode, which waits for nothing;
// the box in the window.
TEST(ShowMessage, BatchModeWritesAPlainLine)
{
    auto& screen = UseScreen(80, 25);
    Session session;
    session.BatchMode = true;
    screen.type("k");
    session.report().tell("Saved 12 bytes", -1);
    EXPECT_TRUE(CellsAre(screen, 1, 1, "Saved 12 bytes ", 7, 0));
    EXPECT_EQ(screen.row, 2);
    EXPECT_EQ(screen.col, 1);
    EXPECT_EQ(screen.script.size(), 1u);
    EXPECT_DOUBLE_EQ(screen.clock, 1000.0);

    session.BatchMode = false;
    session.report().tell("Saved 12 bytes", -1);
    EXPECT_TRUE(CellsAre(screen, 12, 34, "Saved 12 bytes", BoxTextFg, BoxBg));
    EXPECT_TRUE(screen.script.empty());
}

TEST(ShowMessage, ClipsTheBoxOnATerminalTooSmall)
{
    auto& screen = UseScreen(20, 8);
    ShowMessage(BrokenLink + "\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 0);
    EXPECT_EQ(screen.spills, 0);
    EXPECT_EQ(screen.row, 8) << "the cursor stays on the screen";
}

// The box of a fetch's step is a layer: a resize while the fetch looks at
// the keys draws it again in the middle of the new size. A window too small
// shows the too-small line and the fetch goes on; its boxes wait for a size
// that fits, and once it has ended, so does the program.
TEST(WindowReport, TheBoxOfAStepFollowsAResizeAtOnce)
{
    MemoryScreen& screen = UseScreen(80, 25);
    WindowReport report;
    report.connecting("127.0.0.1");
    EXPECT_EQ(screen.text(12, 28, 26), "Connecting to 127.0.0.1...");
    screen.typeResize(100, 30);
    EXPECT_FALSE(report.escapePressed());
    EXPECT_TRUE(CellsAre(screen, 14, 38, "Connecting to 127.0.0.1...", BoxTextFg, BoxBg));
    EXPECT_EQ(screen.text(2, 100, 1), "╗");

    screen.typeResize(30, 10);
    EXPECT_FALSE(report.escapePressed());
    report.progress(900);
    EXPECT_EQ(screen.text(1, 1, 26), "The terminal is too small.");
    EXPECT_EQ(screen.text(5), std::string(30, ' '));

    screen.typeResize(60, 20);
    screen.type(KeyEscape);
    EXPECT_TRUE(report.escapePressed());
    EXPECT_EQ(screen.text(9, 17, 28), "Downloading... [900 bytes]  ");

    screen.typeResize(30, 10);
    report.escapePressed();
    screen.typeResize(80, 25);
    report.ended();
    EXPECT_TRUE(screen.script.empty());
    EXPECT_EQ(screen.text(2, 80, 1), "╗");
    EXPECT_EQ(screen.text(12, 2, 78), std::string(78, ' ')) << "the box closed with the fetch";
}
