// A pass of the navigation loop returns what it decided, and the loop acts
// on it: the page left recorded or not, the next page fetched or shown as
// held.
#include "shell/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "loopback_peer.h"
#include "screen_test.h"
#include "shell/history.h"
#include "shell/session.h"

namespace {

// The page a fetch would have left.
void Hold(Session& session, const std::string& page)
{
    session.FileBuffer.renew(std::max<size_t>(page.size(), 1));
    std::copy(page.begin(), page.end(), session.FileBuffer.data());
    session.FileSize = int64_t(page.size());
}

std::string Describe(const PassDecision& d)
{
    return "{" + d.next + ", \"" + d.query + "\", " + (d.record ? "record" : "unrecorded") + ", " +
           (d.showHeld ? "held" : "fetch") + "}";
}

}  // namespace

TEST(ActOnChoice, EachChoiceOfAViewerAsTheNextPage)
{
    struct Case {
        ViewerChoice choice;
        std::vector<std::string> history;
        std::string decided;
    } cases[] = {
        {{ViewerAction::Follow, "h/0/x"}, {}, "{h/0/x, \"\", record, fetch}"},
        {{ViewerAction::Back, ""}, {"earlier/1", "older/1"},
         "{earlier/1, \"\", unrecorded, fetch}"},
        {{ViewerAction::Back, ""}, {"s/7/find\tcats"}, "{s/7/find, \"cats\", unrecorded, fetch}"},
        {{ViewerAction::Back, ""}, {}, "{here/7/q, \"words\", unrecorded, held}"},
        {{ViewerAction::Reload, ""}, {}, "{here/7/q, \"words\", unrecorded, fetch}"},
        {{ViewerAction::StayOnPage, ""}, {}, "{here/7/q, \"words\", unrecorded, held}"},
        {{ViewerAction::None, ""}, {}, "{, \"\", record, fetch}"},
    };
    for (auto& c : cases) {
        UseScreen(80, 25);
        Session session;
        session.CurrentURL = "here/7/q";
        session.QueryText = "words";
        session.History.assign(c.history.begin(), c.history.end());
        EXPECT_EQ(Describe(ActOnChoice(session, c.choice)), c.decided);
    }
}

// Each kind of step, on somehost/..., with earlier/1 in History unless
// the case empties it, and the keys the user types.
TEST(RunPass, EachKindOfStepAndWhatThePassDecides)
{
    const std::string menu = "0Doc\t/doc\tH\t70\r\n";
    struct Case {
        const char* what;
        std::string current, query;
        bool held, history;
        std::vector<MemoryScreen::ScriptedKey> keys;
        std::string decided;
    } cases[] = {
        {"a link elsewhere", "h/h/URL:http://x", "", false, true, {{"k"}},
         "{earlier/1, \"\", unrecorded, held}"},
        {"an unhandled type", "h/2/x", "", false, true, {{"k"}},
         "{earlier/1, \"\", unrecorded, held}"},
        {"an unhandled type, no history, typed", "h/2/x", "", false, false,
         {{"k"}, {KeyBackspace}, {KeyBackspace}, {KeyBackspace}, {"1"}, {KeyEnter}},
         "{h/1, \"\", record, fetch}"},
        {"an unhandled type, no history, Tab", "h/2/x", "", false, false, {{"k"}, {KeyTab}},
         "{h/2/x, \"\", unrecorded, held}"},
        {"an aborted search", "h/7/find", "", false, true, {{KeyEscape}},
         "{earlier/1, \"\", unrecorded, held}"},
        {"an aborted download", "h/9/file", "", false, true, {{KeyEscape}},
         "{earlier/1, \"\", unrecorded, held}"},
        {"the held menu, a link", "h/1", "", true, true, {{KeyEnter}},
         "{H:70/0/doc, \"\", record, fetch}"},
        {"the held menu, back", "h/1", "", true, true, {{KeyBackspace}},
         "{earlier/1, \"\", unrecorded, fetch}"},
        {"the held text, F5", "h/0/t", "", true, true, {{KeyF5, 600}},
         "{h/0/t, \"\", unrecorded, fetch}"},
        {"the held text, Tab twice", "h/0/t", "", true, true, {{KeyTab}, {KeyTab}},
         "{h/0/t, \"\", unrecorded, held}"},
        // Words already given are not asked for again.
        {"a held search, back without history", "h/7/find", "cats", true, false, {{KeyBackspace}},
         "{h/7/find, \"cats\", unrecorded, held}"},
    };
    for (auto& c : cases) {
        MemoryScreen& screen = UseScreen(80, 25);
        for (auto& k : c.keys) screen.type(k.key, k.after_ms);
        Session session;
        Hold(session, menu);
        session.CurrentURL = c.current;
        session.QueryText = c.query;
        if (c.history) session.History = {"earlier/1"};
        EXPECT_EQ(Describe(RunPass(session, c.held)), c.decided) << c.what;
        EXPECT_TRUE(screen.script.empty()) << c.what;
        EXPECT_EQ(session.page(), menu) << c.what << ": the page held stays";
    }
}

// The Escape of an aborted search reaches neither History nor a later search.
TEST(RunPass, AnAbortedSearchKeepsNoWords)
{
    MemoryScreen& screen = UseScreen(80, 25);
    screen.type(KeyEscape);
    Session session;
    session.CurrentURL = "h/7/find";
    session.History = {"earlier/1"};
    RunPass(session, false);
    EXPECT_EQ(session.QueryText, "");
    EXPECT_EQ(session.History.size(), 0u);
}

TEST(ActOnDecision, RecordsThePageLeftWithItsWordsAndMovesOn)
{
    UseScreen(80, 25);
    Session session;
    session.CurrentURL = "s/7/find";
    session.QueryText = "cats";
    ActOnDecision(session, {"h/0/x", "", true, false});
    EXPECT_EQ(session.History, std::deque<std::string>{"s/7/find\tcats"});
    EXPECT_EQ(session.NextURL, "h/0/x");
    EXPECT_EQ(session.CurrentURL, "h/0/x");
    EXPECT_EQ(session.QueryText, "");

    ActOnDecision(session, {"s/7/find", "cats", false, false});
    EXPECT_EQ(session.History.size(), 1u);
    EXPECT_EQ(session.CurrentURL, "s/7/find");
    EXPECT_EQ(session.QueryText, "cats");
}

// The viewer is given the page held, up to FileSize and no further, and the
// locator shown, in normal form: Tab and Enter in its address prompt follow
// the text the prompt starts with.
TEST(RunPass, TheViewerIsGivenThePageHeldAndTheLocatorShown)
{
    MemoryScreen& screen = UseScreen(80, 25);
    screen.type(KeyTab);
    screen.type(KeyEnter);
    Session session;
    const std::string shown = "0Shown\t/s\tH\t70\r\n";
    Hold(session, shown + "0Beyond\t/b\tH\t70\r\n");
    session.FileSize = int64_t(shown.size());
    session.CurrentURL = "gopher://SomeHost/1";
    EXPECT_EQ(Describe(RunPass(session, true)), "{somehost/1, \"\", record, fetch}");
    EXPECT_TRUE(CellsAre(screen, 4, 8, " Shown ", SelectedFg, SelectedBg));
    EXPECT_TRUE(CellsAre(screen, 5, 2, std::string(78, ' '), InfoFg, MenuBg));
}

// Escape while connecting goes back to the page on screen as if its link
// had not been followed: History as it was while the page was shown, the
// page held and its words.
TEST(RunPass, AFetchGivenUpWhileConnectingGoesBackToThePageOnScreen)
{
    HangingPort hole;
    ASSERT_TRUE(hole.held());
    static std::string there;
    there = "127.0.0.1:" + std::to_string(hole.port) + "/0/x";
    std::vector<std::string> full;
    for (size_t k = 1; k <= HistoryEntries; ++k) full.push_back("old/1/" + std::to_string(k));
    struct Case {
        const char* what;
        std::vector<std::string> history;
        PassDecision (*leave)(Session&);
    } cases[] = {
        {"a link", {"earlier/1"}, [](Session&) { return Follow(there); }},
        {"back", {there, "earlier/1"}, GoBack},
        {"a link from a full history", full, [](Session&) { return Follow(there); }},
    };
    const std::string menu = "0Doc\t/doc\tH\t70\r\n";
    for (auto& c : cases) {
        MemoryScreen& screen = UseScreen(80, 25);
        screen.type(KeyEscape, 300);
        Session session;
        Hold(session, menu);
        session.CurrentURL = "here/7/q";
        session.QueryText = "words";
        session.History.assign(c.history.begin(), c.history.end());
        ShowingPage(session);
        ActOnDecision(session, c.leave(session));
        EXPECT_EQ(Describe(RunPass(session, false)), "{here/7/q, \"words\", unrecorded, held}")
            << c.what;
        EXPECT_EQ(session.History, std::deque<std::string>(c.history.begin(), c.history.end()))
            << c.what;
        EXPECT_EQ(session.page(), menu) << c.what;
        EXPECT_TRUE(screen.script.empty()) << c.what;
    }
}
