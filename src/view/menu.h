// The gopher menu browser.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

std::string MenuField(std::string_view line, int n);  // 1 type ... 5 port
std::string ItemTypeLabel(std::string_view type);

// One row of a menu. Its texts point into the response, or into the menu's
// cleaned copies of lines that held control codes.
struct MenuItem {
    const char *textStart, *selectorStart, *hostStart;
    uint32_t textLength, selectorLength, hostLength;
    int32_t port;
    char type;

    std::string_view text() const { return {textStart, textLength}; }  // undecorated
    std::string_view selector() const { return {selectorStart, selectorLength}; }
    std::string_view host() const { return {hostStart, hostLength}; }
    bool isLink() const { return type != 'i' && type != '3'; }
};

// Items numbered from 1 (items[0] is item 1, the blank first row); links
// holds the numbers of the selectable ones, in order.
struct Menu {
    std::vector<MenuItem> items;
    std::vector<long> links;
    std::deque<std::string> cleaned;
};

// The response read into items fitted to the line width W.
Menu ReadMenu(std::string_view response, int width);
// A link's label, a space and its text, cut to width with "..."; an
// information or error line's text.
std::string DisplayText(const MenuItem& item, int width);
std::string MenuStatusText(const Menu& menu, long selected);
// Where Enter on a link leads: host, ":", port, "/", type, selector.
std::string LinkLocator(const MenuItem& item);

// The first item shown (top) and the selected link (0: none).
struct MenuPlace {
    long top, selected;
};
// Up, Down, Home and End over a menu of count items shown on rows rows;
// any other key leaves the place as it is.
MenuPlace MovedPlace(const std::string& key, MenuPlace place, const std::vector<long>& links,
                     long count, int rows);

void BrowseMenu();
