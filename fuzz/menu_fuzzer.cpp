// Menus as a server sends them: read into items and browsed on screens of
// several sizes. No row may be wider than the menu's line width, and the
// drawing never spills over the frame or off the screen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_screen.h"
#include "term/cells.h"
#include "term/terminal.h"
#include "view/menu.h"

static const int Sizes[][2] = {{40, 20}, {57, 21}, {80, 25}, {132, 43}};

static void CheckItems(const Menu& menu, int width)
{
    Require(menu.count() > 0 && menu.entry(1).type == 'i' && menu.entry(1).text.empty(),
            "the menu begins with a blank information line");
    long next = menu.first(), previous = 0;
    for (long number = 1; number <= menu.count(); ++number) {
        MenuEntry entry = menu.entry(number);
        Require(TextWidth(DisplayText(entry, width)) <= width, "a menu row fits its width");
        Require(entry.port != 0, "a port of 0 becomes 70");
        bool listed = next == number;
        Require(listed == entry.isLink(), "links are listed in order, and only links");
        if (listed) {
            Require(menu.above(number) == previous, "links are found upwards as downwards");
            previous = number;
            next = menu.below(number);
        }
    }
    Require(next == 0 && menu.last() == previous, "every listed link is an item");
    for (long link = menu.first(); link != 0; link = menu.below(link))
        MenuStatusText(menu, link, width + 4);
}

static void CheckFrame(const MemoryScreen& screen)
{
    Require(screen.spills == 0, "nothing is drawn off the screen");
    for (int r = 3; r < screen.rows; ++r) {
        Require(screen.at(r, 1).ch == "║", "the left border stays");
        const std::string& right = screen.at(r, screen.cols).ch;
        Require(right == "║" || right == "↑" || right == "░" || right == "↓" || right == " ",
                "the right border holds the frame or the scroll bar");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // Drawn on the two smallest screens: a cell costs, and they wrap most.
    const int* dims = Sizes[data[0] % 2];
    std::string_view response(reinterpret_cast<const char*>(data + 1), size - 1);
    for (auto& size : Sizes) CheckItems(ReadMenu(response, size[0] - 4), size[0] - 4);

    CheckingScreen& screen = UseFuzzScreen(dims[0], dims[1]);
    for (const std::string& key : {KeyDown, KeyEnd, KeyUp, KeyF1, std::string("x"), KeyTab})
        screen.type(key, 600);
    screen.type("q");
    screen.type(KeyEnter);
    ViewerChoice choice = BrowseMenu(response, "", [] { return false; });
    Require(choice.action == ViewerAction::Follow && choice.locator == "q",
            "the address prompt ends the browser");
    CheckFrame(screen);
    return 0;
}
