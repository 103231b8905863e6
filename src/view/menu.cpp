// The gopher menu browser: menu lines read into items, the selection bar
// moved over the links, and the link followed.
#include "view/menu.h"

#include <algorithm>

#include "common/state.h"
#include "common/url.h"
#include "net/fetch.h"
#include "screen/frame.h"
#include "screen/help.h"
#include "screen/message.h"
#include "screen/terminal.h"
#include "view/text.h"

static const std::string MalformedText = "(The server sent a malformed item here)";

// The five fields of a menu line, as parts of it.
struct MenuLine {
    std::string_view fields[5];
    bool malformed = false;
};

static MenuLine SplitMenuLine(std::string_view line)
{
    MenuLine out;
    if (line.size() < 2) {
        out.malformed = true;
        return out;
    }
    out.fields[0] = line.substr(0, 1);
    size_t start = 1;
    for (int k = 1; k < 5 && start <= line.size(); ++k) {
        size_t tab = std::min(line.find('\t', start), line.size());
        out.fields[k] = line.substr(start, tab - start);
        start = tab + 1;
    }
    out.malformed = out.fields[1].empty() && out.fields[0] != "i";
    return out;
}

std::string MenuField(std::string_view line, int n)
{
    static const std::string_view malformed[5] = {"3", MalformedText, "", "", "0"};
    if (n < 1 || n > 5) return "";
    MenuLine fields = SplitMenuLine(line);
    return std::string(fields.malformed ? malformed[n - 1] : fields.fields[n - 1]);
}

std::string ItemTypeLabel(std::string_view type)
{
    static const std::pair<std::string_view, std::string_view> labels[] = {
        {"i", "[INF]"}, {"3", "[INF]"}, {"0", "[TXT]"}, {"1", "[DIR]"},
        {"2", "[CSO]"}, {"5", "[BIN]"}, {"9", "[BIN]"}, {"7", "[QRY]"},
        {"8", "[TEL]"}, {"g", "[GIF]"}, {"I", "[IMG]"}, {":", "[IMG]"},
        {"<", "[SND]"}, {"s", "[SND]"}, {"P", "[PDF]"}, {"h", "[HTM]"},
    };
    for (auto& [t, label] : labels)
        if (t == type) return std::string(label);
    return "[???]";
}

static std::string LinkLabel(const MenuEntry& entry)
{
    std::string_view selector = entry.selector;
    if (StartsWithNoCase(selector, "url:") || StartsWithNoCase(selector, "/url:")) return "[URL]";
    return ItemTypeLabel(std::string_view(&entry.type, 1));
}

std::string DisplayText(const MenuEntry& entry, int width)
{
    if (!entry.isLink()) return std::string(entry.text);
    std::string text = LinkLabel(entry) + " ";
    // A text of no more bytes than cells needs no measuring.
    if (text.size() + entry.text.size() <= size_t(width)) return text += entry.text;
    return CutText(text += entry.text, width, "...");
}

// The lines a menu holds itself, at fixed offsets: the blank first item and
// what every malformed line is read as.
static const uint64_t InOwn = Menu::InOwn;
static const std::string OwnLines = "i\t\n3" + MalformedText + "\t\t\t0\n";
static const uint64_t BlankLine = InOwn | 0, MalformedLine = InOwn | 3;

static std::string_view StoredLine(const Menu& menu, uint64_t line)
{
    std::string_view base = line & InOwn ? std::string_view(menu.own) : menu.response;
    size_t start = line & ~InOwn;
    size_t end = std::min(base.find('\n', start), base.size());
    if (end > start && base[end - 1] == '\r') --end;
    return base.substr(start, end - start);
}

MenuEntry Menu::entry(long number) const
{
    uint64_t item = items[number - 1];
    if (item & InPieces) {
        const MenuPiece& piece = pieces[item & ~InPieces];
        std::string_view base = piece.text & InOwn ? std::string_view(own) : response;
        return {piece.type, base.substr(piece.text & ~InOwn, piece.length), {}, {}, 70};
    }
    MenuLine split = SplitMenuLine(StoredLine(*this, item));
    auto& f = split.fields;
    int port = RoundedNumber(f[4]);
    return {f[0][0], f[1], f[2], f[3], port == 0 ? 70 : port};
}

// Adds the rows of one menu line stored at line; information and error
// lines too long for the width go on over further rows.
static void AddItems(Menu& menu, std::string_view text, uint64_t line, int width)
{
    MenuLine split = SplitMenuLine(text);
    if (split.malformed) {
        line = MalformedLine;
        split = SplitMenuLine(StoredLine(menu, line));
    }
    std::string_view shown = split.fields[1];
    if (IsLinkType(split.fields[0][0])) menu.links.push_back(menu.items.size() + 1);
    if (IsLinkType(split.fields[0][0]) || shown.size() <= size_t(width) ||
        TextWidth(shown) <= width) {
        menu.items.push_back(line);
        return;
    }
    std::string_view base = line & InOwn ? std::string_view(menu.own) : menu.response;
    for (std::string_view rest = shown; !rest.empty();) {
        std::string_view piece = WrapNextLine(rest, width);
        uint64_t at = (line & InOwn) | uint64_t(piece.data() - base.data());
        menu.items.push_back(Menu::InPieces | menu.pieces.size());
        menu.pieces.push_back({at, uint32_t(piece.size()), split.fields[0][0]});
    }
}

Menu ReadMenu(std::string_view response, int width)
{
    Menu menu;
    menu.response = response;
    menu.own = OwnLines;
    // A row per line at least: room for them all at once, so that a long
    // menu is not copied while it grows.
    menu.items.reserve(std::count(response.begin(), response.end(), '\n') + 2);
    menu.items.push_back(BlankLine);
    size_t n = response.size();
    for (size_t p = 0; p < n;) {
        size_t end = std::min(response.find('\n', p), n), controls = 0;
        for (size_t i = p; i < end; ++i)
            controls += (unsigned char)response[i] < 32 && response[i] != '\t';
        std::string_view line = response.substr(p, end - p);
        uint64_t stored = p;
        p = end < n ? end + 1 : n;
        if (controls == 1 && line.back() == '\r') {
            line.remove_suffix(1);
        } else if (controls > 0) {
            stored = InOwn | menu.own.size();
            for (char c : line)
                if ((unsigned char)c >= 32 || c == '\t') menu.own += c;
            menu.own += '\n';
            line = StoredLine(menu, stored);
        }
        if (line == "." && p == n) break;
        AddItems(menu, line, stored, width);
    }
    return menu;
}

std::string MenuStatusText(const Menu& menu, long selected)
{
    if (selected == 0) return "No selectable item found.";
    MenuEntry link = menu.entry(selected);
    if (StartsWithNoCase(link.selector, "url:"))
        return "URL: " + std::string(link.selector.substr(4));
    std::string status = "URL: gopher://" + LocatorHost(link.host);
    if (link.port != 70) status += ":" + std::to_string(link.port);
    return status + "/" + link.type + std::string(link.selector);
}

std::string LinkLocator(const MenuEntry& link)
{
    return LocatorHost(link.host) + ":" + std::to_string(link.port) + "/" + link.type +
           std::string(link.selector);
}

static MenuPlace MovedUp(MenuPlace at, const std::vector<long>& links)
{
    if (at.selected == 0 || at.selected == links.front()) {
        if (at.top > 1) --at.top;
    } else if (at.selected < at.top) {
        --at.top;
    } else {
        long above = *(std::lower_bound(links.begin(), links.end(), at.selected) - 1);
        if (above <= at.top - 1) --at.top;
        if (above >= at.top) at.selected = above;
    }
    return at;
}

static MenuPlace MovedDown(MenuPlace at, const std::vector<long>& links, long count, int rows)
{
    if (at.selected == 0 || at.selected == links.back()) {
        if (at.top < count - rows + 1) ++at.top;
    } else if (at.selected > at.top + rows - 1) {
        ++at.top;
    } else {
        long below = *std::upper_bound(links.begin(), links.end(), at.selected);
        if (below >= at.top + rows) ++at.top;
        if (below <= at.top + rows - 1) at.selected = below;
    }
    return at;
}

MenuPlace MovedPlace(const std::string& key, MenuPlace place, const std::vector<long>& links,
                     long count, int rows)
{
    if (key == KeyUp) return MovedUp(place, links);
    if (key == KeyDown) return MovedDown(place, links, count, rows);
    if (key == KeyHome) return {1, links.empty() ? 0 : links.front()};
    if (key == KeyEnd) return {std::max(count - rows + 1, 1L), links.empty() ? 0 : links.back()};
    return place;
}

static void DrawMenuRow(const Menu& menu, long number, bool selected, int width)
{
    long count = menu.items.size();
    if (number > count) {
        SetColors(InfoFg, MenuBg);
        WriteText(std::string(std::max(width + 2, 0), ' '));
        return;
    }
    MenuEntry item = menu.entry(number);
    std::string text = DisplayText(item, width);
    std::string fill(std::max(width - TextWidth(text), 0), ' ');
    if (!item.isLink()) {
        SetColors(item.type == 'i' ? InfoFg : ErrorItemFg, MenuBg);
        WriteText(" " + text + fill + " ");
        return;
    }
    SetColors(selected ? SelectedLabelFg : TypeLabelFg, selected ? SelectedBg : MenuBg);
    WriteText(" " + text.substr(0, 5));
    SetColors(selected ? SelectedFg : MenuTextFg, selected ? SelectedBg : MenuBg);
    WriteText(text.substr(std::min<size_t>(5, text.size())) + fill + " ");
}

static void DrawMenu(const Menu& menu, MenuPlace place, int width, int rows)
{
    for (int r = 0; r < rows; ++r) {
        MoveCursor(r + 3, 2, 0);
        DrawMenuRow(menu, place.top + r, place.top + r == place.selected, width);
    }
    DrawScrollBar(menu.items.size(), rows, place.top);
    DrawStatusLine(MenuStatusText(menu, place.selected));
}

static void FollowLink(const MenuEntry& link)
{
    NextURL = LinkLocator(link);
    if (IsValidUrl(NextURL)) return;
    NextURL = CurrentURL;
    ShowMessage("The selected link appears to be broken. I won't follow it!\n\nPress any key...",
                -1);
}

// The same link stays selected on the same screen row where it can, in
// the menu read again for a new width.
static MenuPlace PlaceAfterResize(const Menu& before, MenuPlace at, const Menu& after, int rows)
{
    long selected = 0;
    if (at.selected > 0) {
        auto k = std::lower_bound(before.links.begin(), before.links.end(), at.selected) -
                 before.links.begin();
        selected = after.links[k];
    }
    long top = at.top + (selected - at.selected);
    if (selected > 0) top = std::clamp(top, selected - rows + 1, selected);
    return {std::clamp(top, 1L, std::max(long(after.items.size()) - rows + 1, 1L)), selected};
}

void BrowseMenu()
{
    double opened = NowSeconds();
    int width = ScreenCols - 4, rows = ScreenRows - 3;
    DrawScreenFrame();
    std::string_view response(FileBuffer.data(), FileSize);
    Menu menu = ReadMenu(response, width);
    MenuPlace place{1, menu.links.empty() ? 0 : menu.links.front()};
    while (NextURL.empty()) {
        if (width != ScreenCols - 4 || rows != ScreenRows - 3) {
            width = ScreenCols - 4, rows = ScreenRows - 3;
            DrawScreenFrame();
            Menu relaid = ReadMenu(response, width);
            place = PlaceAfterResize(menu, place, relaid, rows);
            menu = std::move(relaid);
        }
        DrawMenu(menu, place, width, rows);
        std::string key = NextViewerKey();
        if (key == KeyResize) continue;
        place = MovedPlace(key, place, menu.links, menu.items.size(), rows);
        if (key == KeyEnter && place.selected > 0)
            FollowLink(menu.entry(place.selected));
        else if (key == KeyF10)
            ShowSetupNotice();
        else
            ViewerCommand(key, opened, 1);
    }
}
