// Menu lines read into items: the bytes of a gopher menu cut into rows, one
// for each item, and the fields, labels, status text and locator of an
// item. Pure: nothing here draws or waits.
#pragma once
#include <cstdint>
#include <memory>
#include <map>
#include <string>
#include <string_view>

#include "view/rows.h"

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

// The items of a menu's bytes fitted to the line width W: item 1 the blank
// first row, then one for each line (the last line "." aside), and one more
// for each further piece of an information or error line that WrapNextLine
// cuts. A row's place: at, where its line starts; piece, 0 for item 1, else
// 1 + where its piece starts in the line's display text. Links are flagged.
class MenuRows : public RowSource {
public:
    MenuRows(std::string_view response, int width);
    MenuRows(const MenuRows& other) : response(other.response), width(other.width) {}
    MenuRows& operator=(const MenuRows& other);

    RowPlace first() const override { return {0, 0}; }
    bool ends(const RowPlace& place) const override;
    RowPlace after(const RowPlace& place) const override;
    bool flagged(const RowPlace& place) const override;
    Run skim(const RowPlace& from, long long rows) const override;
    uint64_t size() const override { return response.size(); }
    RowPlace lineAfter(uint64_t at) const override;
    std::unique_ptr<RowSource> copy() const override { return std::make_unique<MenuRows>(*this); }
    MenuEntry entry(const RowPlace& place) const;

private:
    struct Line {
        uint64_t start = ~uint64_t(0);
        MenuLine split;
        size_t next = 0;  // where the next line starts
        bool wrapped = false;
        bool endMark = false;  // the last line ".", which ends the menu and is no item
        std::string own;  // the line without its control codes, where it had some
    };
    const Line& read(uint64_t start) const;
    void readInto(Line& line, uint64_t start) const;
    int kindOf(size_t start, size_t end) const;

    std::string_view response;
    int width;
    // The last line read, and every line too long to be read again at each
    // key; never copied, as their texts may be parts of their own copies.
    mutable Line last;
    mutable std::map<uint64_t, Line> long_lines;
};

// A link's label, a space and its text, cut to width with "..."; an
// information or error line's text.
std::string DisplayText(const MenuEntry& entry, int width);
// The same as a part of entry's text where it is one, else of buffer.
std::string_view ShownDisplayText(const MenuEntry& entry, int width, std::string& buffer);
// The status line of a link, of which a line of cells cells shows all it
// can: what is past it is left out.
std::string LinkStatusText(const MenuEntry& link, int cells);
// Where Enter on a link leads: host (an IPv6 address in brackets), ":",
// port, "/", type, selector.
std::string LinkLocator(const MenuEntry& entry);
