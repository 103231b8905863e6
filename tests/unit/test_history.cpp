/*
 * Checks how visited pages are stored and taken back, and how the program ends. A Session carries
 * the history: a push joins locator and query with a tab at the front, and going back splits the
 * front entry into a PassDecision. QuitProgram draws through the global Term, so its tests point
 * Term at a screen of their own and then call UpdateScreenSize. A quit answered no returns to the
 * caller, while the other endings leave the process and run in death tests.
 */
#include "shell/history.h"
#include "shell/quit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

#include "screen_test.h"

// History keeps entries newest first, at most 255: History[0] is the newest.
TEST(History, PushKeepsTheNewestFirstAndSkipsARepeat)
{
    Session s;
    PushHistory(s.History, "a/1/", "");
    PushHistory(s.History, "b/7/find", "cats");
    PushHistory(s.History, "b/7/find", "cats");
    // Only the newest entry counts for a repeat, so a/1/ is stored again once b/7/find lies in
    // between.
    PushHistory(s.History, "a/1/", "");
    EXPECT_EQ(s.History[0], "a/1/");
    EXPECT_EQ(s.History[1], "b/7/find\tcats");
    EXPECT_EQ(s.History[2], "a/1/");
    EXPECT_EQ(s.History.size(), 3u);
}

TEST(History, The256thPushDropsTheOldest)
{
    Session s;
    for (int k = 1; k <= 256; ++k) PushHistory(s.History, "host/1/" + std::to_string(k), "");
    EXPECT_EQ(s.History[0], "host/1/256");
    EXPECT_EQ(s.History[254], "host/1/2");
    EXPECT_EQ(s.History.size(), 255u);
}

// Going back records nothing and fetches the page gone back to.
TEST(History, GoBackTakesTheNewestAndSplitsItsQuery)
{
    Session s;
    PushHistory(s.History, "a/1/", "");
    // The query holds a tab itself: the entry must be split at its first tab, or the query would
    // come back as dogs.
    PushHistory(s.History, "b/7/find", "cats and\tdogs");
    s.QueryText = "old words";
    PassDecision back = GoBack(s);
    EXPECT_EQ(back.next, "b/7/find");
    EXPECT_EQ(back.query, "cats and\tdogs");
    EXPECT_FALSE(back.record);
    EXPECT_EQ(s.History[0], "a/1/");
    EXPECT_EQ(s.History.size(), 1u);
    back = GoBack(s);
    EXPECT_EQ(back.next, "a/1/");
    EXPECT_EQ(back.query, "");
    EXPECT_TRUE(s.History.empty());
    EXPECT_FALSE(back.showHeld);
}

TEST(History, GoBackFromAFullHistoryEmptiesTheLastSlot)
{
    Session s;
    for (int k = 1; k <= 255; ++k) PushHistory(s.History, "host/1/" + std::to_string(k), "");
    EXPECT_EQ(GoBack(s).next, "host/1/255");
    // The full history loses its newest entry, number 255, so number 1 moves from index 254 to
    // 253.
    EXPECT_EQ(s.History[253], "host/1/1");
    EXPECT_EQ(s.History.size(), 254u);
}

TEST(History, GoBackWithoutHistoryStaysOnThePage)
{
    auto& screen = UseScreen(80, 25);
    Session s;
    s.CurrentURL = "here/0/doc";
    s.QueryText = "words";
    screen.pending = "x";
    PassDecision back = GoBack(s);
    EXPECT_EQ(back.next, "here/0/doc");
    EXPECT_EQ(back.query, "words");
    EXPECT_TRUE(back.showHeld);
    EXPECT_FALSE(back.record);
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
        // Read before the base class handles the wait, while the box is still drawn; a later wait
        // overwrites it.
        asked = text(11, 22, 38) + "|" + text(12, 22, 21);
        return MemoryScreen::wait(ms);
    }
    std::string asked;
};

// A no leaves no box behind: the place it covered is drawn again.
TEST(History, QuitQuestionAnsweredNoReturns)
{
    Session s;
    for (const std::string& answer : {std::string("n"), std::string("N"), KeyEscape, KeyF1}) {
        AnswerScreen screen;
        Term = &screen;
        UpdateScreenSize();
        screen.type(answer);
        QuitProgram(s, "");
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
    // A string_view need not end in a null byte, so the length goes along as an int, the type
    // printf expects for it.
    void write(std::string_view text) override { fprintf(stderr, "%.*s", (int)text.size(), text.data()); }
    void newline() override { fputs("\n", stderr); }
    void clear() override { fprintf(stderr, "[clear %d/%d]", fg, bg); }
    void restore() override { fputs("[restored]", stderr); }
};

static void Quit(const Session& s, std::string message, std::string answer)
{
    // Static, so that Term still points at a live object should QuitProgram return.
    static EndingScreen screen;
    Term = &screen;
    UpdateScreenSize();
    screen.type(answer);
    QuitProgram(s, message);
}

TEST(History, QuitEndingsAndTheirExitCodes)
{
    // In this style each death test starts the test program anew and runs this test again up to
    // the statement, so the child rebuilds the session itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Session s;
    EXPECT_EXIT(Quit(s, "Connection refused", ""), ::testing::ExitedWithCode(1),
                "^\\[clear 7/0\\]Connection refused\n\\[restored\\]$");
    PushHistory(s.History, "gopher.example/7/find", "cats");
    // The unescaped dot between find and cats matches whatever single character is printed where
    // the entry has its tab.
    EXPECT_EXIT(Quit(s, "Connection refused", ""), ::testing::ExitedWithCode(1),
                "^\\[clear 7/0\\]Connection refused\n"
                "Last visited gopher site: gopher.example/7/find.cats\n\\[restored\\]$");
    // The quit question's box comes first; no history line after a yes.
    EXPECT_EXIT(Quit(s, "", "y"), ::testing::ExitedWithCode(0),
                "\\[clear 7/0\\]See you later!\n\\[restored\\]$");
    EXPECT_EXIT(Quit(s, "", "Y"), ::testing::ExitedWithCode(0),
                "\\[clear 7/0\\]See you later!\n\\[restored\\]$");
}
