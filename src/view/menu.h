// The gopher menu browser.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::string MenuField(std::string_view line, int n);  // 1 type ... 5 port
std::string ItemTypeLabel(std::string_view type);

inline bool IsLinkType(char type) { return type != 'i' && type != '3'; }

// A menu line read for use: the texts are parts of the line.
struct MenuEntry {
    char type;
    std::string_view text, selector, host;  // text: the row's piece, undecorated
    int port;

    bool isLink() const { return IsLinkType(type); }
};

// A row of a wrapped information or error line: its type and its piece of
// the line's display text (offset, InOwn set: in own). Never selected, it
// needs nothing else, and a line of any length is not read again to draw it.
struct MenuPiece {
    uint64_t text;
    uint32_t length;
    char type;
};

// Items numbered from 1 (items[0] is item 1, the blank first row). An item
// is the offset of its line (InOwn set: in own), or, with InPieces set, the
// index of its piece in pieces. links holds the numbers of the selectable
// items, in order.
struct Menu {
    static constexpr uint64_t InOwn = uint64_t(1) << 63, InPieces = uint64_t(1) << 62;
    std::string_view response;
    std::string own;  // the blank and the malformed line, cleaned copies of lines
    std::vector<uint64_t> items;
    std::vector<MenuPiece> pieces;
    std::vector<long> links;

    MenuEntry entry(long number) const;
};

// The response read into items fitted to the line width W.
Menu ReadMenu(std::string_view response, int width);
// A link's label, a space and its text, cut to width with "..."; an
// information or error line's text.
std::string DisplayText(const MenuEntry& entry, int width);
std::string MenuStatusText(const Menu& menu, long selected);
// Where Enter on a link leads: host (an IPv6 address in brackets), ":",
// port, "/", type, selector.
std::string LinkLocator(const MenuEntry& entry);

// The first item shown (top) and the selected link (0: none).
struct MenuPlace {
    long top, selected;
};
// Up, Down, Home and End over a menu of count items shown on rows rows;
// any other key leaves the place as it is.
MenuPlace MovedPlace(const std::string& key, MenuPlace place, const std::vector<long>& links,
                     long count, int rows);

void BrowseMenu();
