/*
 * Follows a gopher menu from the server's raw lines to the choice made in the browser. MenuField
 * cuts a line into fields, ReadMenu turns the lines into numbered items, MovedPlace works out the
 * view and the selected link after a key, and BrowseMenu is run with scripted keys on a fake
 * screen. Item numbers start at 1, item 1 is a blank information line put before the server's own,
 * and 0 stands for no link. The last test reads the same responses in a plain way and expects
 * equal items, links and screens.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/url.h"
#include "ui/wrap.h"
#include "screen_test.h"
#include "view/menu.h"

static const std::string Malformed = "(The server sent a malformed item here)";

// The first byte is the type even if it is a tab, and the rest is split at tabs, with anything
// past the fifth field ignored. A line of less than two bytes, or a link without text, is replaced
// as a whole by an error item with port 0; an information line with empty text is kept if it has
// its tabs.
TEST(MenuField, SplitsALineIntoFiveFields)
{
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    } cases[] = {
        {"1Docs\t/docs\tH\t70", {"1", "Docs", "/docs", "H", "70"}},
        {"iHello", {"i", "Hello", "", "", ""}},
        {"i\t\t\t", {"i", "", "", "", ""}},
        {"0a\tb\tc\td\te\tf", {"0", "a", "b", "c", "d"}},
        {"\tx", {"\t", "x", "", "", ""}},
        {"i", {"3", Malformed, "", "", "0"}},
        {"", {"3", Malformed, "", "", "0"}},
        {".", {"3", Malformed, "", "", "0"}},
        {"1\t/sel\th\t70", {"3", Malformed, "", "", "0"}},
    };
    for (auto& c : cases) {
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(MenuField(c.line, n), c.fields[n - 1]) << c.line << " " << n;
        EXPECT_EQ(MenuField(c.line, 0), "");
        EXPECT_EQ(MenuField(c.line, 6), "");
    }
}

TEST(ItemTypeLabel, NamesEveryType)
{
    std::pair<std::string, std::string> cases[] = {
        {"i", "[INF]"}, {"3", "[INF]"}, {"0", "[TXT]"}, {"1", "[DIR]"}, {"2", "[CSO]"},
        {"5", "[BIN]"}, {"9", "[BIN]"}, {"7", "[QRY]"}, {"8", "[TEL]"}, {"g", "[GIF]"},
        {"I", "[IMG]"}, {":", "[IMG]"}, {"<", "[SND]"}, {"s", "[SND]"}, {"P", "[PDF]"},
        {"h", "[HTM]"}, {"H", "[???]"}, {"p", "[???]"}, {"x", "[???]"}, {"", "[???]"},
    };
    for (auto& [type, label] : cases) EXPECT_EQ(ItemTypeLabel(type), label) << type;
}

struct Item {
    char type;
    std::string text, selector, host;
    int port;
    bool operator==(const Item&) const = default;
};

static std::ostream& operator<<(std::ostream& out, const Item& item)
{
    return out << item.type << " \"" << item.text << "\" " << item.selector << " " << item.host
               << " " << item.port;
}

static std::vector<Item> Items(const std::string& response, int width = 76)
{
    std::vector<Item> items;
    Menu menu = ReadMenu(response, width);
    for (long n = 1; n <= menu.count(); ++n) {
        MenuEntry item = menu.entry(n);
        items.push_back({item.type, DisplayText(item, width), std::string(item.selector),
                         std::string(item.host), item.port});
    }
    return items;
}

TEST(ReadMenu, MakesItemsOfTheLines)
{
    const Item blank{'i', "", "", "", 70};
    // MenuField reports port 0 for a malformed line, and a port of 0, like a missing or unreadable
    // one, becomes 70.
    const Item bad{'3', Malformed, "", "", 70};
    // These try the limit of 76 cells: a label of 6 with its space and 70 letters just fits, while
    // 80 letters are cut to 67 plus three dots. The 100-letter information line wraps into rows of
    // 76 and 24, and these lose selector, host and port.
    std::string info100(100, 'x'), text80(80, 'y');
    // A lone dot ends the menu only as the last line; with anything after it, it is a malformed
    // item. Control bytes are dropped from within a line. One literal is broken after \x01 because
    // a following B would be read as another hex digit.
    struct Case {
        std::string response;
        std::vector<Item> items;
    } cases[] = {
        {"", {blank}},
        {"1Docs\t/docs\tH\t70\r\n", {blank, {'1', "[DIR] Docs", "/docs", "H", 70}}},
        {"1D\t/d\tH\t7070\n0T\t/t\tH\t\n0T\t/t\tH\tabc\n0T\t/t\tH\t 71.6",
         {blank,
          {'1', "[DIR] D", "/d", "H", 7070},
          {'0', "[TXT] T", "/t", "H", 70},
          {'0', "[TXT] T", "/t", "H", 70},
          {'0', "[TXT] T", "/t", "H", 72}}},
        {"iNo tabs at all\n.\r\n", {blank, {'i', "No tabs at all", "", "", 70}}},
        {"iA\n.", {blank, {'i', "A", "", "", 70}}},
        {"iA", {blank, {'i', "A", "", "", 70}}},
        {".\niB\n", {blank, bad, {'i', "B", "", "", 70}}},
        {"iA\n.\n\n", {blank, {'i', "A", "", "", 70}, bad, bad}},
        {"i\n1\t/sel\th\t70\n", {blank, bad, bad}},
        {"3Gone\t\terror.host\t1", {blank, {'3', "Gone", "", "error.host", 1}}},
        {"1Plus\t/p\th\t70\t+\tmore", {blank, {'1', "[DIR] Plus", "/p", "h", 70}}},
        {"iA\x01"
         "B\tsel\r\n",
         {blank, {'i', "AB", "sel", "", 70}}},
        {"iA\x01\nh\x02" "B\ts\th\t70\n0C\tc\th\t70",
         {blank, {'i', "A", "", "", 70}, {'h', "[HTM] B", "s", "h", 70},
          {'0', "[TXT] C", "c", "h", 70}}},
        {"hWeb\tURL:http://x/\th\t70\nhW\t/URL:http://x/\th\t70\nhW\turl:x\th\t70",
         {blank,
          {'h', "[URL] Web", "URL:http://x/", "h", 70},
          {'h', "[URL] W", "/URL:http://x/", "h", 70},
          {'h', "[URL] W", "url:x", "h", 70}}},
        {"xOdd\ts\th\t70", {blank, {'x', "[???] Odd", "s", "h", 70}}},
        {"0" + text80 + "\t/t\th\t70",
         {blank, {'0', "[TXT] " + text80.substr(0, 67) + "...", "/t", "h", 70}}},
        {"0" + text80.substr(0, 70) + "\t/t\th\t70",
         {blank, {'0', "[TXT] " + text80.substr(0, 70), "/t", "h", 70}}},
        {"i" + info100 + "\tsel\thost\t71",
         {blank,
          {'i', info100.substr(0, 76), "", "", 70},
          {'i', info100.substr(0, 24), "", "", 70}}},
    };
    for (auto& c : cases) EXPECT_EQ(Items(c.response), c.items) << c.response;

    std::vector<Item> narrow = Items("i", 36);
    ASSERT_EQ(narrow.size(), 3u);
    // The message has 39 characters: 33 fit a width of 36 up to a word's end, and the rest forms a
    // second error item.
    EXPECT_EQ(narrow[1].text, "(The server sent a malformed item");
    EXPECT_EQ(narrow[2], (Item{'3', "here)", "", "", 70}));
}

// The links of a menu, first to last.
static std::vector<long> LinksIn(const Menu& menu)
{
    std::vector<long> links;
    // first and below return 0 when there is no link or no further one, which ends the walk.
    for (long link = menu.first(); link != 0; link = menu.below(link)) links.push_back(link);
    return links;
}

TEST(ReadMenu, ListsTheLinks)
{
    const std::string response =
        "iA\n1B\tb\th\t70\n3C\n0D\td\th\t70\ni" + std::string(100, 'x') + "\n7E\te\th\t70";
    // Item 1 is the blank, 2 is A, 3 is B, 4 the error, 5 is D; the 100 letters take items 6 and
    // 7, so E is 8. Neither the error nor the wrapped rows count as links.
    EXPECT_EQ(LinksIn(ReadMenu(response, 76)), (std::vector<long>{3, 5, 8}));
    // On a narrow screen an empty line's malformed item takes two rows.
    EXPECT_EQ(LinksIn(ReadMenu("\n1B\tb\th\t70\n", 36)), (std::vector<long>{4}));
}

// The links of a list of item numbers.
class ListedLinks : public MenuLinks {
public:
    // Must be in ascending order, as above and below use binary searches on it.
    std::vector<long> items;
    long first() const override { return items.empty() ? 0 : items.front(); }
    long last() const override { return items.empty() ? 0 : items.back(); }
    long above(long item) const override
    {
        // This finds the first entry not less than item, and the one before it is the nearest link
        // above; item itself need not be a link. With links 2 and 33, above(17) is 2 and above(2)
        // is 0.
        auto k = std::lower_bound(items.begin(), items.end(), item);
        return k == items.begin() ? 0 : *(k - 1);
    }
    long below(long item) const override
    {
        auto k = std::upper_bound(items.begin(), items.end(), item);
        return k == items.end() ? 0 : *k;
    }
};

// A menu of the given kinds of items ('i' information, 'l' link), its first
// item the blank information line.
static ListedLinks LinksOf(const std::string& kinds)
{
    ListedLinks links;
    for (size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k] == 'l') links.items.push_back(k + 1);
    return links;
}

static std::vector<MenuPlace> Presses(const std::string& kinds, MenuPlace place,
                                      const std::string& key, int presses)
{
    ListedLinks links = LinksOf(kinds);
    std::vector<MenuPlace> places;
    for (int k = 0; k < presses; ++k) {
        // Each press starts from the place the last one gave, in a view of 17 rows; element k of
        // the result is therefore the place after press k + 1.
        place = MovedPlace(key, place, links, kinds.size(), 17);
        places.push_back(place);
    }
    return places;
}

TEST(MovedPlace, ScrollsOverInformationLinesBetweenLinks)
{
    // Link A as item 2, 30 information lines, link B as item 33.
    std::string kinds = "il" + std::string(30, 'i') + "l";
    // The view scrolls one row a press while link 2 stays selected, even once it is out of sight.
    // At top 16 the view ends with item 32; press 16 brings item 33 in and selects it.
    std::vector<MenuPlace> down = Presses(kinds, {1, 2}, KeyDown, 17);
    for (int k = 0; k < 15; ++k) {
        EXPECT_EQ(down[k].top, k + 2) << "press " << k + 1;
        EXPECT_EQ(down[k].selected, 2) << "press " << k + 1;
    }
    EXPECT_EQ(down[15].top, 17);
    EXPECT_EQ(down[15].selected, 33);
    EXPECT_EQ(down[16].top, 17);  // the last item is on the last row
    EXPECT_EQ(down[16].selected, 33);

    // Upwards, press 14 reaches top 3, where link 2 is still hidden; press 15 shows and selects
    // it, and press 16 reaches the top.
    std::vector<MenuPlace> up = Presses(kinds, {17, 33}, KeyUp, 17);
    for (int k = 0; k < 14; ++k) EXPECT_EQ(up[k].selected, 33) << "press " << k + 1;
    EXPECT_EQ(up[13].top, 3);
    EXPECT_EQ(up[14].top, 2);
    EXPECT_EQ(up[14].selected, 2);
    EXPECT_EQ(up[15].top, 1);
    EXPECT_EQ(up[16].top, 1);
    EXPECT_EQ(up[16].selected, 2);
}

TEST(MovedPlace, ReachesALinkBelowTheView)
{
    // 20 information lines and then the one link, item 22.
    std::string kinds = std::string(21, 'i') + "l";
    // The selected link starts out of view. With 22 items the last possible top is 22 - 17 + 1 =
    // 6, so five presses scroll and the rest change nothing.
    std::vector<MenuPlace> down = Presses(kinds, {1, 22}, KeyDown, 7);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(down[k].top, std::min(k + 2, 6));
        EXPECT_EQ(down[k].selected, 22);
    }
    std::vector<MenuPlace> up = Presses(kinds, {6, 22}, KeyUp, 6);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(up[k].top, std::max(5 - k, 1));
}

TEST(MovedPlace, JumpsBetweenLinksInView)
{
    // The links are items 2, 4 and 45, and the last possible top is 45 - 17 + 1 = 29. A
    // neighbouring link in view is selected without scrolling, one further off makes the view move
    // by one row, and with no link left in that direction the view still scrolls until its end.
    std::string kinds = "ilil" + std::string(40, 'i') + "l";
    struct Case {
        MenuPlace from;
        std::string key;
        long top, selected;
    } cases[] = {
        {{1, 2}, KeyDown, 1, 4},  {{1, 4}, KeyUp, 1, 2},     {{1, 4}, KeyDown, 2, 4},
        {{1, 2}, KeyEnd, 29, 45}, {{29, 45}, KeyHome, 1, 2}, {{29, 45}, KeyUp, 28, 45},
        {{1, 2}, KeyUp, 1, 2},    {{5, 2}, KeyUp, 4, 2},     {{5, 2}, KeyDown, 5, 4},
        {{1, 2}, KeyEnter, 1, 2},
    };
    for (auto& c : cases) {
        MenuPlace place = MovedPlace(c.key, c.from, LinksOf(kinds), kinds.size(), 17);
        EXPECT_EQ(place.top, c.top) << c.from.top << "/" << c.from.selected;
        EXPECT_EQ(place.selected, c.selected) << c.from.top << "/" << c.from.selected;
    }
    // Without links, the view only scrolls.
    const ListedLinks none;
    EXPECT_EQ(MovedPlace(KeyDown, {1, 0}, none, 30, 17).top, 2);
    EXPECT_EQ(MovedPlace(KeyDown, {14, 0}, none, 30, 17).top, 14);
    EXPECT_EQ(MovedPlace(KeyUp, {1, 0}, none, 30, 17).top, 1);
    EXPECT_EQ(MovedPlace(KeyEnd, {1, 0}, none, 30, 17).top, 14);
    EXPECT_EQ(MovedPlace(KeyEnd, {1, 0}, none, 5, 17).top, 1);
}

// What the last Browse returned.
static ViewerChoice Chosen;

// Shows a menu of somehost/1 on an 80 x 25 screen with the keys given,
// until the browser returns or the keys run out.
static MemoryScreen& Browse(const std::string& response,
                            std::vector<MemoryScreen::ScriptedKey> keys)
{
    MemoryScreen& screen = UseScreen(80, 25);
    for (auto& k : keys) screen.type(k.key, k.after_ms);
    // Overwritten by each call, so Chosen has to be checked before the next Browse. When the keys
    // run out, its action is None.
    Chosen = ViewResource(response, "somehost/1", BrowseMenu);
    return screen;
}

static const std::string Docs = "1Docs\t/docs\tH\t70\r\n";

TEST(BrowseMenu, DrawsTheSelectionBarAndTheLines)
{
    MemoryScreen& screen = Browse(Docs + "0Text\t/t\tH\t70\niInfo\n3Error\n", {});
    // Item n is drawn on row n + 2. Columns 2 to 79 belong to the row: a link has 6 cells for its
    // label and 72 for its text, while information and error items use all 78 for text.
    EXPECT_TRUE(CellsAre(screen, 3, 2, std::string(78, ' '), InfoFg, MenuBg));
    EXPECT_TRUE(CellsAre(screen, 4, 2, " [DIR]", SelectedLabelFg, SelectedBg));
    EXPECT_TRUE(CellsAre(screen, 4, 8, " Docs" + std::string(67, ' '), SelectedFg, SelectedBg));
    EXPECT_TRUE(CellsAre(screen, 5, 2, " [TXT]", TypeLabelFg, MenuBg));
    EXPECT_TRUE(CellsAre(screen, 5, 8, " Text" + std::string(67, ' '), MenuTextFg, MenuBg));
    EXPECT_TRUE(CellsAre(screen, 6, 2, " Info" + std::string(73, ' '), InfoFg, MenuBg));
    EXPECT_TRUE(CellsAre(screen, 7, 2, " Error" + std::string(72, ' '), ErrorItemFg, MenuBg));
    EXPECT_TRUE(CellsAre(screen, 8, 2, std::string(78, ' '), InfoFg, MenuBg));
    EXPECT_EQ(screen.text(25, 1, 20), " URL: gopher://H/1/d");
    EXPECT_EQ(screen.at(3, 80).ch, "║");
}

TEST(BrowseMenu, ShowsWhereTheSelectedLinkLeads)
{
    // Port 70 is left out of the address, while 7070 is shown. A selector starting with URL: is
    // shown as an address of its own; with a slash before it, it stays part of a gopher address.
    // Hosts with colons get brackets.
    struct Case {
        std::string response, status;
    } cases[] = {
        {"", "No selectable item found."},
        {"iOnly information", "No selectable item found."},
        {Docs, "URL: gopher://H/1/docs"},
        {"1Docs\t/docs\tH\t7070", "URL: gopher://H:7070/1/docs"},
        {"hWeb\tURL:http://example.org/\th\t70", "URL: http://example.org/"},
        {"hWeb\t/URL:http://example.org/\th\t70", "URL: gopher://h/h/URL:http://example.org/"},
        {"0X\t/x\t::1\t7070", "URL: gopher://[::1]:7070/0/x"},
        {"1Root\t\t2001:db8::1\t70", "URL: gopher://[2001:db8::1]/1"},
    };
    for (auto& c : cases) {
        MemoryScreen& screen = Browse(c.response, {});
        EXPECT_EQ(screen.text(25, 2, c.status.size() + 1), c.status + " ") << c.response;
    }
}

TEST(BrowseMenu, ScrollsWithTheBar)
{
    std::string response;
    for (int n = 1; n <= 40; ++n)
        response += "0Item " + std::to_string(n) + "\t/" + std::to_string(n) + "\th\t70\n";
    MemoryScreen& screen = Browse(response, {{KeyEnd}});
    // With the blank there are 41 items for 22 rows, so the last view begins at item 41 - 22 + 1 =
    // 20, which is Item 19.
    EXPECT_EQ(screen.text(3, 9, 7), "Item 19");
    EXPECT_TRUE(CellsAre(screen, 24, 8, " Item 40", SelectedFg, SelectedBg));
    EXPECT_EQ(screen.at(3, 80).ch, "↑");
    EXPECT_EQ(screen.at(23, 80).bg, FrameFg);
    EXPECT_EQ(screen.text(25, 1, 22), " URL: gopher://h/0/40 ");
}

TEST(BrowseMenu, EnterFollowsTheSelectedLink)
{
    Browse("iA\n" + Docs, {{KeyEnter}});
    // Unlike the address shown in the status line, the locator names the port even when it is 70.
    EXPECT_EQ(Chosen.locator, "H:70/1/docs");
    EXPECT_EQ(Chosen.action, ViewerAction::Follow);

    Browse("1Docs\t/docs\tH\t7070\n", {{KeyEnter}});
    EXPECT_EQ(Chosen.locator, "H:7070/1/docs");

    Browse("0X\t/x\t::1\t7070\n", {{KeyEnter}});
    EXPECT_EQ(Chosen.locator, "[::1]:7070/0/x");

    Browse("iNothing to follow", {{KeyEnter}});
    EXPECT_EQ(Chosen.action, ViewerAction::None);
}

TEST(BrowseMenu, RefusesABrokenLink)
{
    // The host field is empty. Enter opens the message, the second key closes it, and the choice
    // then follows the page already shown instead of the link.
    MemoryScreen& screen = Browse("1No host\t/x\t\t70\n", {{KeyEnter}, {"x"}});
    EXPECT_EQ(Chosen.locator, "somehost/1");
    EXPECT_EQ(Chosen.action, ViewerAction::Follow);
    EXPECT_EQ(screen.text(10, 21, 39), "The selected link appears to be broken.");
    EXPECT_EQ(screen.text(13, 21, 16), "Press any key...");
    EXPECT_TRUE(screen.script.empty());
}

TEST(BrowseMenu, RefreshIsLimitedToTwiceASecond)
{
    // After 480 ms F5 is still ignored; below, 200 and 300 ms add up to 500, which is enough, and
    // the Down in between does not restart the count.
    MemoryScreen& soon = Browse(Docs, {{KeyF5, 480}});
    EXPECT_EQ(Chosen.action, ViewerAction::None);
    EXPECT_GE(soon.clock, 1004.4);

    Browse(Docs, {{KeyDown, 200}, {KeyF5, 300}});
    EXPECT_EQ(Chosen.action, ViewerAction::Reload);
}

// Where back leads is the shell's (test_history.cpp).
TEST(BrowseMenu, BackspaceGoesBack)
{
    Browse(Docs, {{KeyBackspace}});
    EXPECT_EQ(Chosen.action, ViewerAction::Back);
}

// A long menu is read a stretch at a time, keys read between stretches:
// its link far below is still selected from the start, and End waits for
// the last item.
TEST(BrowseMenu, ALongMenuReadAStretchAtATimeFindsItsFirstLink)
{
    std::string infos;
    for (int n = 0; n < 100000; ++n) infos += "iinfo\n";
    MemoryScreen& start = Browse(infos + "1Far\t/far\tH\t70\n" + infos, {});
    EXPECT_TRUE(CellsAre(start, 4, 2, " info", InfoFg, MenuBg));
    EXPECT_EQ(start.text(25, 1, 23), " URL: gopher://H/1/far ");

    MemoryScreen& end =
        Browse(infos + "1Far\t/far\tH\t70\n" + infos + "0Last\t/l\tH\t70\n", {{KeyEnd}});
    EXPECT_TRUE(CellsAre(end, 24, 2, " [TXT]", SelectedLabelFg, SelectedBg));
    EXPECT_TRUE(CellsAre(end, 24, 8, " Last", SelectedFg, SelectedBg));
    EXPECT_TRUE(CellsAre(end, 23, 2, " info", InfoFg, MenuBg));
    EXPECT_EQ(end.text(25, 1, 21), " URL: gopher://H/0/l ");
}

// The items of a response read the plain way: whole lines collected and
// made items by MenuField, information lines cut by WrapNextLine.
static std::vector<Item> NaiveItems(const std::string& response, int width)
{
    std::vector<Item> items{{'i', "", "", "", 70}};
    for (size_t n = response.size(), p = 0; p < n;) {
        std::string line;
        char c;
        do {
            c = response[p++];
            // The cast keeps bytes above 127, which would be negative where char is signed and so
            // fail the comparison with 32.
            if ((unsigned char)c >= 32 || c == '\t') line += c;
        } while (p < n && c != '\n');
        // p == n holds only after the last line, so a dot earlier on falls through and becomes a
        // malformed item.
        if (line == "." && p == n) break;
        char type = MenuField(line, 1)[0];
        std::string text = MenuField(line, 2), selector = MenuField(line, 3);
        int port = RoundedNumber(MenuField(line, 5));
        Item item{type, text, selector, MenuField(line, 4), port == 0 ? 70 : port};
        if (IsLinkType(type)) {
            bool web = StartsWithNoCase(selector, "url:") || StartsWithNoCase(selector, "/url:");
            std::string label = web ? "[URL]" : ItemTypeLabel(std::string(1, type));
            item.text = CutText(label + " " + text, width, "...");
            items.push_back(item);
        } else if (CellPrefix(text, width) == text.size()) {
            items.push_back(item);
        } else {
            std::string_view rest = text;
            // Wrapped rows keep the type but give up selector, host and port. The text is not
            // empty here, so the loop may cut before it tests.
            do items.push_back({type, std::string(WrapNextLine(rest, width)), "", "", 70});
            while (!rest.empty());
        }
    }
    return items;
}

static std::vector<long> NaiveLinks(const std::vector<Item>& items)
{
    std::vector<long> links;
    for (size_t k = 0; k < items.size(); ++k)
        if (IsLinkType(items[k].type)) links.push_back(long(k + 1));
    return links;
}

// Menus of every shape the row index counts in its own way, at two widths:
// their items, their links, and the rows after End and Home, against the
// plain reading.
TEST(BrowseMenu, EveryShapeOfMenuReadsEndsAndHomesAsItsLinesSay)
{
    std::string letters, realistic, controls, dots;
    for (int n = 0; n < 3000; ++n) letters += "1x\n";
    for (int n = 0; n < 3000; ++n)
        realistic += n % 3 ? "0Document " + std::to_string(n) + "\t/doc/" + std::to_string(n) +
                                 "\tgopher.example.org\t70\r\n"
                           : "iInformation line number " + std::to_string(n) + "\t\tnull\t1\r\n";
    // The escape byte is dropped but its [1m stays as 3 characters, so lines with 74 or more
    // letters exceed 76 cells and wrap.
    for (int n = 0; n < 700; ++n) controls += "0A\x01" "B\t/s\x02\th\t70\r\ni\x1b[1m" + std::string(n % 90, 'z') + "\r\n";
    for (int n = 0; n < 700; ++n) dots += ".\n1D\t/d\th\t70\n";
    struct Shape {
        const char* name;
        std::string response;
    } shapes[] = {
        {"one-letter links", letters + "0Last\t/l\th\t70\n"},
        {"empty lines", std::string(70000, '\n') + "1Last\t/l\th\t70\n"},
        {"realistic links", realistic + ".\r\n"},
        {"wrapped lines at the end", realistic + "i" + std::string(300, 'x') + "\r\ni" +
                                         RepeatText("word ", 60)},
        {"one huge field", "iTop\n1Huge\t/s\t" + std::string(200000, 'h') + "\t70\r\n" + letters},
        {"control codes", controls},
        {"dot lines", dots + "."},
        {"no link between the first and the last",
         "0First\t/f\th\t70\n" + RepeatText("1\tx\r\n1\r\n1\n3\t\r\n\r\n", 3000) + "0Last\t/l\th\t70\n"},
        {"short odd lines", RepeatText("1\r\n\r\ni\r\n3\t\r\n1\tx\r\nix\r\n3x\n0y\n\n", 600)},
    };
    for (auto& shape : shapes) {
        for (int width : {76, 36}) {
            std::vector<Item> items = NaiveItems(shape.response, width);
            EXPECT_EQ(Items(shape.response, width), items) << shape.name << " at " << width;
            EXPECT_EQ(LinksIn(ReadMenu(shape.response, width)), NaiveLinks(items)) << shape.name;
        }
        std::vector<Item> items = NaiveItems(shape.response, 76);
        std::vector<long> links = NaiveLinks(items);
        for (bool end : {true, false}) {
            // The x must leave the view as End put it; Home after End has to come back from the
            // bottom.
            MemoryScreen& screen = Browse(shape.response, {{KeyEnd}, {end ? "x" : KeyHome}});
            // Rows 3 to 24 hold 22 items, so the last top is the count minus 21, but at least 1
            // for a short menu.
            long top = end ? std::max<long>(1, long(items.size()) - 21) : 1;
            long selected = links.empty() ? 0 : end ? links.back() : links.front();
            for (int row = 3; row <= 24; ++row) {
                size_t n = top - 1 + (row - 3);
                std::string text = n < items.size() ? items[n].text : "";
                text += std::string(76 - TextWidth(text), ' ');
                EXPECT_EQ(screen.text(row, 3, 76), text) << shape.name << " row " << row;
                // Only the selected item may have the selection colour. Without links selected is
                // 0, which no n + 1 equals, so no row may be coloured.
                EXPECT_EQ(screen.at(row, 3).bg == SelectedBg, long(n + 1) == selected)
                    << shape.name << " row " << row;
            }
            if (items.size() > 22) {
                EXPECT_EQ(screen.at(end ? 23 : 4, 80).bg, FrameFg) << shape.name;
            }
        }
    }
}
