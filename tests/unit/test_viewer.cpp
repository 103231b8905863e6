// What the user chose in a viewer comes back as a value; the viewers call
// nothing of the shell.
#include "view/viewer.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen_test.h"
#include "view/html.h"
#include "view/menu.h"
#include "view/text.h"

namespace {

// The choice the viewer returns on the keys given; fails when the keys run
// out first.
ViewerChoice Choose(Viewer view, const std::string& page, const std::vector<std::string>& keys)
{
    MemoryScreen& screen = UseScreen(80, 25);
    for (auto& key : keys) screen.type(key, 600);
    try {
        return view(page, "here/1/", UserConfirmsQuit);
    } catch (const MemoryScreen::OutOfKeys&) {
        ADD_FAILURE() << "no choice made";
        return {};
    }
}

}  // namespace

TEST(ViewerChoice, EachViewerHandsUpWhatTheUserChose)
{
    struct Case {
        std::vector<std::string> keys;
        ViewerAction action;
        std::string locator;
    } cases[] = {
        {{KeyBackspace}, ViewerAction::Back, ""},
        {{KeyF5}, ViewerAction::Reload, ""},
        {{KeyTab, KeyTab}, ViewerAction::StayOnPage, ""},
        {{KeyTab, "x", KeyEnter}, ViewerAction::Follow, "here/1/x"},
        {{KeyEscape, "y"}, ViewerAction::Quit, ""},
        {{KeyTab, KeyEscape, "y"}, ViewerAction::Quit, ""},
        // A no goes on in the viewer, or in the prompt.
        {{KeyEscape, "n", KeyBackspace}, ViewerAction::Back, ""},
        {{KeyTab, KeyEscape, "n", "z", KeyEnter}, ViewerAction::Follow, "here/1/z"},
    };
    const std::string menu = "1Docs\t/docs\tH\t70\r\n";
    for (Viewer view : {BrowseMenu, ReadText, ReadHtml}) {
        for (auto& c : cases) {
            ViewerChoice choice = Choose(view, menu, c.keys);
            EXPECT_EQ(choice.action, c.action) << testing::PrintToString(c.keys);
            EXPECT_EQ(choice.locator, c.locator) << testing::PrintToString(c.keys);
        }
    }
    EXPECT_EQ(Choose(BrowseMenu, menu, {KeyEnter}).locator, "H:70/1/docs");
    EXPECT_EQ(Choose(BrowseMenu, menu, {KeyEnter}).action, ViewerAction::Follow);
}

// After a no the quit question's box is gone: the page is drawn again.
TEST(ViewerChoice, ADeclinedQuitLeavesNoBox)
{
    for (Viewer view : {BrowseMenu, ReadText}) {
        Choose(view, "1Docs\t/docs\tH\t70\r\n", {KeyEscape, "n", KeyBackspace});
        MemoryScreen& shown = *static_cast<MemoryScreen*>(Term);
        for (int row = 3; row <= 24; ++row)
            EXPECT_EQ(shown.text(row).find("Are you sure?"), std::string::npos) << row;
    }
}

// A byte-order mark that begins a page shows nothing; one further on is a
// character like another.
TEST(ViewerPage, AByteOrderMarkAtTheStartOfAPageIsNotShown)
{
    struct Case {
        Viewer view;
        std::string page;
        int row, col;
        std::string shown;
    } cases[] = {
        {ReadText, "\xef\xbb\xbfHello\nx\xef\xbb\xbfy", 3, 2, "Hello "},
        {ReadText, "\xef\xbb\xbfHello\nx\xef\xbb\xbfy", 4, 2, "x???y "},
        {ReadHtml, "\xef\xbb\xbf<p>Hello", 4, 2, "Hello "},
        {BrowseMenu, "\xef\xbb\xbfiHello\r\n1Docs\t/docs\tH\t70\r\n", 4, 3, "Hello "},
    };
    for (auto& c : cases) {
        MemoryScreen& screen = UseScreen(80, 25);
        ViewResource(c.page, "here/1/", c.view);
        EXPECT_EQ(screen.text(c.row, c.col, int(c.shown.size())), c.shown) << c.page;
    }
}

// A resize keeps the row on top, and the selected link in view where it
// was; a resize back shows the page as it was.
TEST(ViewerPage, AResizeKeepsTheTopRowAndAResizeBackRestoresThePage)
{
    std::string text, far, near;
    for (int n = 1; n <= 300; ++n) text += "line " + std::to_string(n) + " " + std::string(n % 70, 'w') + "\n";
    for (int n = 1; n <= 206; ++n) far += "iInformation " + std::to_string(n) + "\t\th\t1\r\n";
    far += "1Far link\t/far\th\t70\r\n";
    for (int n = 1; n <= 20; ++n) near += "i" + std::string(50, 'a' + n % 26) + "\t\th\t1\r\n";
    near += "1Near link\t/near\th\t70\r\n";
    struct Case {
        const char* name;
        Viewer view;
        std::string page;
        std::vector<std::string> keys;
    } cases[] = {
        {"a text at its end", ReadText, text, {KeyEnd}},
        {"a text in its middle", ReadText, text, {KeyPageDown, KeyPageDown, KeyDown}},
        {"a menu at its top", BrowseMenu, far, {}},
        {"a menu whose link is far down", BrowseMenu, far, {KeyDown, KeyDown}},
        {"a menu whose link is on the last row", BrowseMenu, near, {}},
        {"a menu whose link is just below the view", BrowseMenu,
         "i" + std::string(50, 'z') + "\t\th\t1\r\n" + near, {}},
        {"a menu scrolled to its link", BrowseMenu, far, {KeyEnd, KeyUp}},
    };
    for (auto& c : cases) {
        auto show = [&](bool there_and_back) {
            MemoryScreen& screen = UseScreen(80, 25);
            for (auto& key : c.keys) screen.type(key);
            if (there_and_back) {
                screen.typeResize(40, 20);
                screen.typeResize(80, 30);
                screen.typeResize(80, 25);
            }
            ViewResource(c.page, "here/1/", c.view);
            std::vector<std::string> rows;
            for (int row = 1; row <= 25; ++row) rows.push_back(screen.text(row));
            return rows;
        };
        std::vector<std::string> back = show(true), before = show(false);
        for (size_t row = 0; row < before.size(); ++row)
            EXPECT_EQ(back[row], before[row]) << c.name << " row " << row + 1;
    }

    // Narrowed, the menu at its top still shows its first row; the link on
    // the last row stays in view, the view moved no further than it needs.
    MemoryScreen& narrow = UseScreen(80, 25);
    narrow.typeResize(40, 25);
    ViewResource(far, "here/1/", BrowseMenu);
    EXPECT_EQ(narrow.text(3, 2, 38), std::string(38, ' '));
    EXPECT_EQ(narrow.text(4, 3, 13), "Information 1");
    MemoryScreen& pushed = UseScreen(80, 25);
    pushed.typeResize(40, 25);
    ViewResource(near, "here/1/", BrowseMenu);
    EXPECT_TRUE(CellsAre(pushed, 24, 2, " [DIR]", SelectedLabelFg, SelectedBg));
    // Each line of 50 letters now takes two rows: the link is item 42, on top item 21.
    EXPECT_EQ(pushed.text(23, 3, 15), std::string(14, 'u') + " ");  // line 20's second row
    EXPECT_EQ(pushed.text(3, 3, 15), std::string(14, 'k') + " ");   // line 10's second row
}
