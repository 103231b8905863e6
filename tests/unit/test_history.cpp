/*
 * Checks the list of visited pages and the ways the program ends. History holds the newest page in
 * slot 1 and the oldest in up to slot 255, a query being joined to its locator by a tab.
 * PushHistory adds at the front; GoBack takes from there, fills NextURL and QueryText and sets
 * HistoryMark to DoNotHistorize. QuitProgram asks first when its message is empty and otherwise
 * ends at once with exit code 1. As it ends the process, those endings run as death tests that
 * match standard error.
 */
#include "shell/history.h"
#include "shell/quit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

#include "common/state.h"
#include "screen_test.h"

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto& slot : History) slot.clear();
        CurrentURL = NextURL = QueryText = "";
        SkipView = BatchMode = false;
    }
};

TEST_F(HistoryTest, PushKeepsTheNewestFirstAndSkipsARepeat)
{
    PushHistory("a/1/", "");
    PushHistory("b/7/find", "cats");
    PushHistory("b/7/find", "cats");
    // A repeat is measured against the newest entry alone, so a/1/ is stored again although slot 2
    // already has it: four pushes make three entries.
    PushHistory("a/1/", "");
    EXPECT_EQ(History[1], "a/1/");
    EXPECT_EQ(History[2], "b/7/find\tcats");
    EXPECT_EQ(History[3], "a/1/");
    EXPECT_EQ(History[4], "");
    EXPECT_EQ(HistoryMark, "");
}

TEST_F(HistoryTest, The256thPushDropsTheOldest)
{
    for (int k = 1; k <= 256; ++k) PushHistory("host/1/" + std::to_string(k), "");
    EXPECT_EQ(History[1], "host/1/256");
    // After 256 pushes slot k holds number 257 - k, so slot 255 has 2 and number 1 is gone.
    EXPECT_EQ(History[255], "host/1/2");
    EXPECT_EQ(HistoryMark, "");
}

TEST_F(HistoryTest, GoBackTakesTheNewestAndSplitsItsQuery)
{
    PushHistory("a/1/", "");
    // The query has a tab of its own: the entry must be split at the first tab and the rest kept
    // whole.
    PushHistory("b/7/find", "cats and\tdogs");
    QueryText = "old words";
    GoBack();
    EXPECT_EQ(NextURL, "b/7/find");
    EXPECT_EQ(QueryText, "cats and\tdogs");
    EXPECT_EQ(HistoryMark, DoNotHistorize);
    EXPECT_EQ(History[1], "a/1/");
    EXPECT_EQ(History[2], "");
    GoBack();
    EXPECT_EQ(NextURL, "a/1/");
    // An entry without a tab empties QueryText, or the words of the page before would go out with
    // this one.
    EXPECT_EQ(QueryText, "");
    EXPECT_EQ(History[1], "");
    EXPECT_FALSE(SkipView);
}

TEST_F(HistoryTest, GoBackFromAFullHistoryEmptiesTheLastSlot)
{
    for (int k = 1; k <= 255; ++k) PushHistory("host/1/" + std::to_string(k), "");
    GoBack();
    EXPECT_EQ(NextURL, "host/1/255");
    EXPECT_EQ(History[254], "host/1/1");
    // The other slots take over their follower's entry; the last has none and must be emptied, or
    // host/1/1 would stand there twice.
    EXPECT_EQ(History[255], "");
}

TEST_F(HistoryTest, GoBackWithoutHistoryStaysOnThePage)
{
    auto& screen = UseScreen(80, 25);
    CurrentURL = "here/0/doc";
    screen.pending = "x";
    GoBack();
    EXPECT_EQ(NextURL, "here/0/doc");
    // With SkipView set the next FetchResource fetches nothing, so the page already loaded stays.
    EXPECT_TRUE(SkipView);
    EXPECT_EQ(HistoryMark, DoNotHistorize);
    EXPECT_EQ(screen.text(12, 28, 26), "No history available, yet.");
    EXPECT_NEAR(screen.clock, 1001.2, 1e-6);
    EXPECT_EQ(screen.pending, "");
}

// Remembers the rows of the quit question as the program waits for the answer.
class AnswerScreen : public MemoryScreen {
public:
    AnswerScreen() : MemoryScreen(80, 25) {}
    bool wait(int ms) override
    {
        // Read before the base class hands over the answer, since the box is painted over after a
        // no and could not be checked later.
        asked = text(11, 22, 38) + "|" + text(12, 22, 21);
        return MemoryScreen::wait(ms);
    }
    std::string asked;
};

// A no leaves no box behind: the place it covered is drawn again.
TEST_F(HistoryTest, QuitQuestionAnsweredNoReturns)
{
    for (const std::string& answer : {std::string("n"), std::string("N"), KeyEscape, KeyF1}) {
        AnswerScreen screen;
        // The screen lives for one pass of the loop, so Term is pointed at the new one before
        // anything is drawn.
        Term = &screen;
        UpdateScreenSize();
        screen.type(answer);
        QuitProgram("");
        EXPECT_EQ(screen.asked, "You are going to quit the gopherspace!|Are you sure? [Y/N]  ");
        for (int row = 3; row <= 24; ++row)
            EXPECT_TRUE(CellsAre(screen, row, 2, std::string(78, ' '), 0, MenuBg)) << row;
        EXPECT_FALSE(screen.restored);
    }
    UseScreen(80, 25);  // the program's terminal outlives the test
}

// Shows on standard error what the program writes, clears and restores, so
// a death test can match the ending.
class EndingScreen : public MemoryScreen {
public:
    EndingScreen() : MemoryScreen(80, 25) {}
    // A string_view need not end in a null byte, so its length is passed as the precision.
    void write(std::string_view text) override { fprintf(stderr, "%.*s", (int)text.size(), text.data()); }
    void newline() override { fputs("\n", stderr); }
    void clear() override { fprintf(stderr, "[clear %d/%d]", fg, bg); }
    void restore() override { fputs("[restored]", stderr); }
};

// Runs in the child process of a death test. The static screen keeps Term valid beyond this
// function's own scope.
static void Quit(std::string message, std::string answer)
{
    static EndingScreen screen;
    Term = &screen;
    UpdateScreenSize();
    screen.type(answer);
    QuitProgram(message);
}

TEST_F(HistoryTest, QuitEndingsAndTheirExitCodes)
{
    // In this style the child starts the test binary again and runs this test from its beginning,
    // so the PushHistory below is repeated for the later endings.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Quit("Connection refused", ""), ::testing::ExitedWithCode(1),
                "^\\[clear 7/0\\]Connection refused\n\\[restored\\]$");
    PushHistory("gopher.example/7/find", "cats");
    // The dots in the pattern match any one character, which lets the tab between locator and
    // query pass.
    EXPECT_EXIT(Quit("Connection refused", ""), ::testing::ExitedWithCode(1),
                "^\\[clear 7/0\\]Connection refused\n"
                "Last visited gopher site: gopher.example/7/find.cats\n\\[restored\\]$");
    // The quit question's box comes first; no history line after a yes.
    EXPECT_EXIT(Quit("", "y"), ::testing::ExitedWithCode(0),
                "\\[clear 7/0\\]See you later!\n\\[restored\\]$");
    EXPECT_EXIT(Quit("", "Y"), ::testing::ExitedWithCode(0),
                "\\[clear 7/0\\]See you later!\n\\[restored\\]$");
}
