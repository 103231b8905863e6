// The gopher menu browser.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "view/viewer.h"

std::string MenuField(std::string_view line, int n);  // 1 type ... 5 port
std::string ItemTypeLabel(std::string_view type);

inline bool IsLinkType(char type) { return type != 'i' && type != '3'; }

// The five fields of a menu line, as parts of it.
struct MenuLine {
    std::string_view fields[5];
    bool malformed = false;
};

// A menu line read for use: the texts are parts of the line.
struct MenuEntry {
    char type;
    std::string_view text, selector, host;  // text: the row's piece, undecorated
    int port;

    bool isLink() const { return IsLinkType(type); }
};

// The numbers of the selectable items, in order.
using MenuLinks = std::deque<uint32_t>;

// Items numbered from 1 (item 1 the blank first row), read a stretch at a
// time, fitted to the line width W. Only the place of every MarkedItems-th
// item is kept, and an item is read again from the place before it, so a
// menu costs a small part of its size whatever the shape of its lines.
struct Menu {
    struct Place {
        uint64_t line;   // where its line starts in response; FirstRow: item 1
        uint64_t own;    // where the cleaned copy of its line is, or goes, in own
        uint32_t piece;  // a wrapped line's row: where it starts in the display text
    };
    static constexpr long MarkedItems = 128;
    static constexpr uint64_t FirstRow = ~uint64_t(0);
    std::string_view response;
    int width = 1;
    // Cleaned copies of the lines with control codes, made as they are
    // first read.
    mutable std::string own;
    std::vector<Place> marks;
    MenuLinks links;  // those read so far
    long total = 0;
    Place next;  // of the item to read next
    bool done = false;

    Menu(std::string_view response, int width);
    long count() const { return total; }
    // Reads up to items more items; true when the menu is all read.
    bool extend(long items);
    Place place(long number) const;  // number from 1 to count()
    Place after(const Place& place) const;
    MenuEntry entry(const Place& place) const;
    MenuEntry entry(long number) const { return entry(place(number)); }

private:
    struct Line {  // the last line read, as its rows need it
        uint64_t line = FirstRow;
        MenuLine split;
        size_t next = 0, cleaned = 0;  // where the next line starts; its copy's bytes
        bool wrapped = false;
        bool endMark = false;  // the last line ".", which ends the menu and is no item
    };
    // Its views may be into own: a copied or moved menu reads its line again.
    struct LastLine : Line {
        LastLine() = default;
        LastLine(const LastLine&) {}
        LastLine& operator=(const LastLine&)
        {
            static_cast<Line&>(*this) = Line();
            return *this;
        }
    };
    const Line& read(const Place& place) const;
    mutable LastLine last;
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
MenuPlace MovedPlace(const std::string& key, MenuPlace place, const MenuLinks& links,
                     long count, int rows);

// page: the menu's bytes; here: its locator.
ViewerChoice BrowseMenu(std::string_view page, const std::string& here, const QuitQuestion& quits);
