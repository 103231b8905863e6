// The gopher menu browser: the items of a menu laid out on the one row
// index, the selection bar moved over the links, and the link followed.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "view/menu_items.h"
#include "view/rows.h"
#include "view/viewer.h"

// The selectable items of a menu as the moves ask for them, by number: 0
// when there is none.
class MenuLinks {
public:
    virtual ~MenuLinks() = default;
    virtual long first() const = 0;
    virtual long last() const = 0;
    virtual long above(long item) const = 0;  // the nearest link above item
    virtual long below(long item) const = 0;
};

// Items numbered from 1 (item 1 the blank first row), laid out a stretch at
// a time, fitted to the line width W; the links are those laid out so far.
class Menu : public MenuLinks {
public:
    Menu(std::string_view response, int width);
    Menu(const Menu& other);
    Menu& operator=(const Menu& other);

    long count() const { return long(index.count()); }
    bool done() const { return index.done(); }
    // Reads up to items more items; true when the menu is all read.
    bool extend(long items) { return index.extend(items); }
    bool finish(const std::function<bool()>& stop) { return index.finish(stop); }
    MenuEntry entry(long number) const { return rows.entry(index.place(number)); }
    const RowIndex& rowIndex() const { return index; }
    const MenuRows& source() const { return rows; }

    long first() const override { return long(index.flaggedAfter(0)); }
    long last() const override { return long(index.flaggedBefore(index.count() + 1)); }
    long above(long item) const override { return long(index.flaggedBefore(item)); }
    long below(long item) const override { return long(index.flaggedAfter(item)); }

private:
    MenuRows rows;
    RowIndex index;
};

// The response read into items fitted to the line width W.
Menu ReadMenu(std::string_view response, int width);
// The status line of the selected item, as much of it as cells cells show.
std::string MenuStatusText(const Menu& menu, long selected, int cells);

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
