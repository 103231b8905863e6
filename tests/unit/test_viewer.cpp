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
