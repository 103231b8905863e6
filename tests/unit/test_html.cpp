/*
 * Tests the steps that turn HTML into plain text, from single replacements to the finished page in
 * the viewer. Tables of small cases pin down the rules, and random inputs with fixed seeds are
 * compared with simpler versions of the same steps. ConvertHtml draws its progress, so a screen
 * must be in place before it is called. The last tests look at those announcements and at what
 * ReadHtml puts on the screen.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "naive_html.h"
#include "net/fetch.h"
#include "screen_test.h"
#include "view/html.h"

// A replacement can complete a new match with the text after it: &amp;amp; first becomes &amp; and
// then &. Six spaces under the rule of three to one go to four, then two, and stop there.
TEST(ReplaceText, RescansTheInsertedText)
{
    struct Case {
        std::string text, pattern, by, out;
    } cases[] = {
        {"&amp;amp;", "&amp;", "&", "&"},
        {"&amp;amp;amp; &AMP;x", "&amp;", "&", "& &x"},
        {"a<br>b<BR>c<Br >d", "<br>", "\n", "a\nb\nc<Br >d"},
        {"", "<p>", "\n", ""},
        {"<p", "<p>", "\n", "<p"},
        {"     ", "  ", " ", " "},
        {"a      b", "   ", " ", "a  b"},
        {"xx&lt;lt;", "&lt;", "", "xxlt;"},
    };
    for (auto& c : cases) {
        std::string text = c.text;
        ReplaceText(text, c.pattern, c.by);
        EXPECT_EQ(text, c.out) << c.text;
        NaiveReplace(c.text, c.pattern, c.by);
        EXPECT_EQ(c.text, c.out);
    }
}

TEST(ReplaceText, MatchesTheRebuildingReplacementOnRandomTexts)
{
    std::mt19937 random(11);
    // Built from the letters of the patterns, with the space in twice, so that short random texts
    // often contain a match or nearly one.
    const std::string alphabet = "&aAmMpP;  <>b";
    const std::pair<std::string, std::string> rules[] = {{"&amp;", "&"}, {"  ", " "},  {"   ", " "},
                                                         {"aa", "a"},    {"&am", "&"}, {"<b>", ""}};
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int k = random() % 30; k > 0; --k) text += alphabet[random() % alphabet.size()];
        auto& [pattern, by] = rules[random() % std::size(rules)];
        std::string fast = text, naive = text;
        ReplaceText(fast, pattern, by);
        NaiveReplace(naive, pattern, by);
        ASSERT_EQ(fast, naive) << "\"" << text << "\" " << pattern;
    }
}

TEST(BlankText, KeepsTheLength)
{
    struct Case {
        std::string text, pattern, out;
    } cases[] = {
        {"a</td>b</TD>", "</td>", "a     b     "},
        {"&nbsp;&nbsp;&nbsp;", "&nbsp;", std::string(18, ' ')},
        {"x\ty\t", "\t", "x y "},
        {"&nbsp", "&nbsp;", "&nbsp"},
    };
    for (auto& c : cases) {
        std::string text = c.text;
        BlankText(text, c.pattern);
        EXPECT_EQ(text, c.out) << c.text;
    }
}

// A tag runs from an opening bracket to the next closing one. A closing bracket left over becomes
// a space too, so the fourth case gives two spaces. An opening bracket without an end drops the
// rest of the text.
TEST(StripTags, LeavesOneSpacePerTag)
{
    struct Case {
        std::string text, out;
    } cases[] = {
        {"<b>bold</b> text", " bold  text"},
        {"a > b", "a   b"},
        {"before <unclosed rest", "before "},
        {"<<a>>", "  "},
        {"", ""},
    };
    for (auto& c : cases) {
        std::string text = c.text;
        StripTags(text);
        EXPECT_EQ(text, c.out) << c.text;
    }
}

// The cases fix the order of the passes. Tags go before &lt; is decoded, so an escaped tag
// survives as text; &lt; is decoded before &amp;, so &amp;lt; ends as &lt; and not as a bracket;
// runs of spaces shrink before &nbsp; is blanked, so three of them stay 18 spaces.
TEST(ConvertHtml, RewritesPagesInNinePasses)
{
    UseScreen(80, 25);
    struct Case {
        std::string page, text;
    } cases[] = {
        {"", ""},
        {"<html><head><title>T</title></head><body><p>Hi</body>", " \nHi "},
        {"<title>T</title><script>x=1</script>text", " T x=1 text"},
        {"<BODY>one\ntwo\r\n\tthree", " one two three"},
        {"a<BR>b<P>c<br/>d<br >e</p>f<p class=x>g", "a\nb\nc d e f g"},
        {"<table><tr><td>1</td><td>2</td><tr><td>3", " \n 1 2 \n 3"},
        {"&amp;amp; &amp;lt; &AMP;", "& &lt; &"},
        {"a &gt; b > c <d", "a > b c "},
        {"&copy; &quot;q&quot; &bull; &rarr; &larr; &euro;", "(C) \"q\" * -> <- &euro;"},
        {"x&nbsp;&nbsp;&nbsp;y", "x" + std::string(18, ' ') + "y"},
        {"lots            of    space", "lots of space"},
        {"&lt;b&gt;shown&lt;/b&gt;", "<b>shown</b>"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(ConvertHtml(c.page), c.text) << c.page;
        EXPECT_EQ(NaiveConvert(c.page), c.text) << c.page;
    }
}

TEST(ConvertHtml, MatchesTheNaivePassesOnRandomPages)
{
    UseScreen(80, 25);
    std::mt19937 random(5);
    // Loose ends such as amp; and lt; can join a preceding & into a new entity partway through,
    // where a change in the pass order would show.
    const std::string pieces[] = {"<br>", "<BR>",   "<p>",  "</td>", "<tr>", "<body",  "&amp;",
                                  "amp;", "&nbsp;", "&lt;", "&gt;",  "lt;",  "&copy;", " ",
                                  "  ",   "   ",    "<",    ">",     "a",    "\n",     "\t",
                                  "\r",   "\x02",   "&",    "&rarr;"};
    for (int round = 0; round < 5000; ++round) {
        std::string page;
        for (int k = random() % 40; k > 0; --k) page += pieces[random() % std::size(pieces)];
        ASSERT_EQ(ConvertHtml(page), NaiveConvert(page)) << page;
    }
}

// Keeps the screen each time what is drawn is sent to the terminal.
class SentScreen : public MemoryScreen {
public:
    SentScreen() : MemoryScreen(60, 30) {}
    void flush() override
    {
        std::string shown;
        for (int r = 1; r <= rows; ++r) shown += text(r) + "\n";
        sent.push_back(shown);
    }
    std::vector<std::string> sent;
};

TEST(ConvertHtml, AnnouncesEachPass)
{
    SentScreen screen;
    Term = &screen;
    UpdateScreenSize();
    ConvertHtml("<p>x");
    size_t at = 0;  // each pass is announced after the one before
    for (int pass = 1; pass <= 9; ++pass) {
        // The search resumes at the screen where the last announcement was found, so one that came
        // too early is not found and fails below.
        std::string announced = "Processing HTML input... [" + std::to_string(pass) + "/9]";
        while (at < screen.sent.size() && screen.sent[at].find(announced) == std::string::npos) ++at;
        ASSERT_LT(at, screen.sent.size()) << announced;
        EXPECT_NE(screen.sent[at].find("Please wait..."), std::string::npos);
    }
    UseScreen(60, 30);  // the program's terminal outlives the test
}

TEST(ReadHtml, ShowsTheTextWithTheFetchedSize)
{
    MemoryScreen& screen = UseScreen(80, 25);
    std::string page = "<html><body>Hello<br>World" + std::string(2000, ' ') + "</body></html>";
    ViewResource(page, "host/h/page", ReadHtml);
    EXPECT_TRUE(CellsAre(screen, 3, 2, " Hello" + std::string(72, ' '), ReaderFg, ReaderBg));
    EXPECT_TRUE(CellsAre(screen, 4, 2, "World  ", ReaderFg, ReaderBg));
    // The page has 26 + 2000 + 14 = 2040 bytes, and 2040 / 1024 gives 1.99: the size is that of
    // the fetched page, not of the converted text.
    EXPECT_EQ(screen.text(25, 1, 21), " File size: 1.99 KiB ");
}
