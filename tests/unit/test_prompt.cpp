#include "ui/prompt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "ui/message.h"
#include "screen_test.h"

using Keys = std::vector<std::string>;

static void Type(MemoryScreen& screen, const Keys& keys)
{
    for (auto& key : keys) screen.type(key);
}

TEST(Prompt, EditFieldAppendsAndRemovesAtTheEnd)
{
    struct Case {
        std::string initial;
        Keys keys;
        std::string result;
    } cases[] = {
        {"", {KeyEnter}, ""},
        {"", {"a", "b", KeyEnter}, "ab"},
        {"", {"a", "b", KeyEscape}, EscapeText},
        {"/tmp/", {"x", KeyBackspace, KeyBackspace, KeyEnter}, "/tmp"},
        {"", {KeyBackspace, KeyEnter}, ""},
        {"a", {KeyTab, "\x01", KeyUp, KeyHome, KeyEnd, KeyF1, KeyF10, KeyPageDown, KeyEnter}, "a"},
        {"", {" ", "~", "\xe9", KeyEnter}, " ~\xe9"},
    };
    for (auto& c : cases) {
        auto& screen = UseScreen(80, 25);
        Type(screen, c.keys);
        EXPECT_EQ(EditField(10, 23, 36, 15, 12, c.initial), c.result) << c.result;
        EXPECT_TRUE(screen.script.empty());
    }
}

TEST(Prompt, EditFieldShowsTheEndOfALongText)
{
    std::string text36 = "abcdefghijklmnopqrstuvwxyz0123456789";
    struct Case {
        std::string text, shown;
    } cases[] = {
        {text36, text36},
        {text36 + "!", "..." + (text36 + "!").substr(4)},
        {"ab", "ab" + std::string(34, ' ')},
    };
    for (auto& c : cases) {
        auto& screen = UseScreen(80, 25);
        screen.type(KeyEnter);
        EditField(10, 23, 36, 15, 12, c.text);
        EXPECT_TRUE(CellsAre(screen, 10, 23, c.shown, 15, 12));
        EXPECT_EQ(screen.at(10, 59).bg, 0) << "nothing past the field";
        EXPECT_EQ(screen.col, 23 + (int)std::min<size_t>(c.text.size(), 36));
        EXPECT_EQ(screen.row, 10);
        EXPECT_TRUE(screen.visible);
    }
}

// The prompt hands up what the user chose: Tab cancels only while a page is
// shown.
TEST(Prompt, AskForURLReturnsWhatIsTyped)
{
    struct Case {
        std::string current;
        Keys keys;
        PromptOutcome outcome;
        std::string result;
    } cases[] = {
        {"", {"h", "o", KeyEnter}, PromptOutcome::Entered, "ho"},
        {"", {KeyEnter, "x", KeyEnter}, PromptOutcome::Entered, "x"},
        {"", {"a", KeyBackspace, KeyBackspace, KeyUp, KeyF5, "b", KeyEnter},
         PromptOutcome::Entered, "b"},
        {"here/1/", {"x", KeyTab}, PromptOutcome::Cancelled, "here/1/"},
        {"", {KeyTab, "q", KeyEnter}, PromptOutcome::Entered, "q"},
        {"", {KeyEscape, "n", "z", KeyEnter}, PromptOutcome::Entered, "z"},
        {"", {"a", KeyEscape, "y"}, PromptOutcome::Quit, "a"},
    };
    for (auto& c : cases) {
        auto& screen = UseScreen(80, 25);
        Type(screen, c.keys);
        PromptResult typed = AskForURL("", c.current, UserConfirmsQuit);
        EXPECT_EQ(typed.outcome, c.outcome) << c.result;
        EXPECT_EQ(typed.text, c.result);
        EXPECT_TRUE(screen.script.empty());
    }
}

// Keys that arrive together (an input method's word, a paste the terminal
// does not bracket) are all typed, in order; Enter, Tab and Escape among
// them are commands only as the last of them.
TEST(Prompt, KeysThatArriveTogetherAreAllTyped)
{
    struct Case {
        Keys together, after;
        std::string result;
    } cases[] = {
        {{"\xe6\xbc\xa2", "\xe5\xad\x97", "\xe3\x83\x86"}, {KeyEnter}, "\xe6\xbc\xa2\xe5\xad\x97\xe3\x83\x86"},
        {{"h", "i", " ", "y", "o", "u"}, {KeyEnter}, "hi you"},
        {{"a", "b", KeyEnter}, {}, "ab"},
        {{"a", KeyEnter, "b", KeyTab, "c", KeyEscape, "d", "\x01"}, {KeyEnter}, "abcd"},
        {{"a", "b", KeyBackspace, "c"}, {KeyEnter}, "ac"},
        {{"x", KeyEscape}, {}, EscapeText},
    };
    for (auto& c : cases) {
        auto& screen = UseScreen(80, 25);
        screen.typeTogether(c.together);
        Type(screen, c.after);
        EXPECT_EQ(EditField(10, 23, 36, 15, 12, ""), c.result) << c.result;
        EXPECT_TRUE(screen.script.empty());
        if (c.result == EscapeText) continue;
        auto& again = UseScreen(80, 25);
        again.typeTogether(c.together);
        Type(again, c.after);
        EXPECT_EQ(AskForURL("", "", UserConfirmsQuit).text, c.result);
    }
}

// As a viewer asks: the locator shown is both the text and what is shown.
TEST(Prompt, AskForURLMayBeGivenTheLocatorShownAsItsText)
{
    auto& screen = UseScreen(80, 25);
    std::string shown = "host/1/";
    screen.type(KeyEnter);
    EXPECT_EQ(AskForURL(shown, shown, UserConfirmsQuit).text, "host/1/");
}

TEST(Prompt, AddressFieldShowsDotsOrTheEndOfTheText)
{
    std::string text65(65, 'u');
    text65[0] = 'a';
    struct Case {
        std::string text, bright, dim;  // the dim part comes first for a cut text
        int cursor;
    } cases[] = {
        {"", "", std::string(65, '.'), 13},
        {"host/1/", "host/1/", std::string(58, '.'), 20},
        {text65, text65, "", 78},
        {text65 + "z", text65.substr(4) + "z", "...", 78},
    };
    for (auto& c : cases) {
        auto& screen = UseScreen(80, 25);
        // The field as redrawn after an edit, while the prompt waits on.
        Type(screen, {"x", KeyBackspace});
        EXPECT_THROW(AskForURL(c.text, "", UserConfirmsQuit), MemoryScreen::OutOfKeys);
        bool cut = c.text.size() > 65;
        int brightCol = cut ? 16 : 13;
        EXPECT_TRUE(CellsAre(screen, 2, brightCol, c.bright, 15, 9)) << c.text;
        EXPECT_TRUE(CellsAre(screen, 2, cut ? 13 : 13 + c.bright.size(), c.dim, 7, 9)) << c.text;
        EXPECT_EQ(screen.at(2, 78).bg, 0) << "the bracket is not the field's";
        EXPECT_EQ(screen.col, c.cursor);
        EXPECT_TRUE(screen.visible);
    }
}

TEST(Prompt, QueryDialog)
{
    struct Case {
        int cols, rows, left, top;
    } cases[] = {{80, 25, 21, 7}, {40, 20, 1, 5}};
    for (auto& c : cases) {
        auto& screen = UseScreen(c.cols, c.rows);
        Type(screen, {"c", "a", "t", "s", KeyEnter});
        EXPECT_EQ(AskQuery(), "cats");
        std::string edge = RepeatText("═", 38);
        EXPECT_TRUE(CellsAre(screen, c.top, c.left, "╔" + edge + "╗", 0, 4));
        for (int row = c.top + 1; row <= c.top + 3; ++row) {
            EXPECT_TRUE(CellsAre(screen, row, c.left, "║ ", 0, 4));
            EXPECT_TRUE(CellsAre(screen, row, c.left + 38, " ║", 0, 4));
        }
        EXPECT_TRUE(CellsAre(screen, c.top + 4, c.left, "╚" + edge + "╝", 0, 4));
        EXPECT_TRUE(CellsAre(screen, c.top + 1, c.left + 2, "Enter a query...                    ", 14, 4));
        EXPECT_TRUE(CellsAre(screen, c.top + 3, c.left + 2, "cats" + std::string(32, ' '), 15, 12));
        EXPECT_EQ(screen.spills, 0);
    }
}

TEST(Prompt, DownloadDialogStartsInTheWorkingDirectory)
{
    char* saved = getcwd(nullptr, 0);
    struct Case {
        std::string dir, initial;
    } cases[] = {{"/", "/"}, {"/tmp", "/tmp/"}};
    for (auto& c : cases) {
        ASSERT_EQ(chdir(c.dir.c_str()), 0);
        auto& screen = UseScreen(80, 25);
        Type(screen, {"f", KeyEnter});
        EXPECT_EQ(AskDownloadFileName(), c.initial + "f");
        EXPECT_TRUE(CellsAre(screen, 7, 21, "╔═════════[ Download a file ]══════════╗", 0, 4));
        EXPECT_TRUE(CellsAre(screen, 14, 21, "╚" + RepeatText("═", 38) + "╝", 0, 4));
        const char* lines[] = {
            "The selected file type is not       ", "supported natively by Tallowmarten. ",
            "Please enter the filename to which  ", "the file will be downloaded.        ",
            "(Press the <ESCAPE> key to abort)   ",
        };
        for (int k = 0; k < 5; ++k) EXPECT_TRUE(CellsAre(screen, 8 + k, 23, lines[k], 14, 4));
        std::string field = c.initial + "f";
        EXPECT_TRUE(CellsAre(screen, 13, 23, field + std::string(36 - field.size(), ' '), 15, 12));
        EXPECT_TRUE(CellsAre(screen, 13, 21, "║ ", 0, 4));
    }
    ASSERT_EQ(chdir(saved), 0);
    free(saved);
    auto& screen = UseScreen(80, 25);
    screen.type(KeyEscape);
    EXPECT_EQ(AskDownloadFileName(), EscapeText);
}

TEST(Prompt, DialogsNeverSpillOnATinyTerminal)
{
    auto& screen = UseScreen(16, 6);
    Type(screen, {"a", KeyEnter, "b", KeyEnter, "c", KeyEnter});
    EXPECT_EQ(AskQuery(), "a");
    AskDownloadFileName();
    EXPECT_EQ(AskForURL(std::string(40, 'u'), "", UserConfirmsQuit).text, std::string(40, 'u') + "c");
    EXPECT_EQ(screen.spills, 0);
}
