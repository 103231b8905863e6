// The gopher menu browser: menu lines read into items, the selection bar
// moved over the links, and the link followed.
#include "view/menu.h"

#include <algorithm>

#include "net/fetch.h"
#include "screen/frame.h"
#include "screen/help.h"
#include "screen/message.h"
#include "screen/terminal.h"
#include "shell/state.h"
#include "shell/url.h"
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

static std::string LinkLabel(const MenuItem& item)
{
    std::string_view selector = item.selector();
    if (StartsWithNoCase(selector, "url:") || StartsWithNoCase(selector, "/url:")) return "[URL]";
    return ItemTypeLabel(std::string_view(&item.type, 1));
}

std::string DisplayText(const MenuItem& item, int width)
{
    if (!item.isLink()) return std::string(item.text());
    std::string text = LinkLabel(item) + " ";
    text += item.text();
    if (text.size() > size_t(width)) text = text.substr(0, width - 3) + "...";
    return text;
}

static MenuItem MakeItem(std::string_view line)
{
    MenuLine split = SplitMenuLine(line);
    if (split.malformed)
        return {MalformedText.data(), "", "", uint32_t(MalformedText.size()), 0, 0, 70, '3'};
    auto& f = split.fields;
    MenuItem item{.textStart = f[1].data(),
                  .selectorStart = f[2].data(),
                  .hostStart = f[3].data(),
                  .textLength = uint32_t(f[1].size()),
                  .selectorLength = uint32_t(f[2].size()),
                  .hostLength = uint32_t(f[3].size()),
                  .port = RoundedNumber(f[4]),
                  .type = f[0][0]};
    if (item.port == 0) item.port = 70;
    return item;
}

// Adds the item of one menu line; information and error lines too long for
// the width go on over further rows.
static void AddItem(Menu& menu, std::string_view line, int width)
{
    MenuItem item = MakeItem(line);
    long number = menu.items.size() + 1;
    if (item.isLink()) menu.links.push_back(number);
    if (item.isLink() || item.textLength <= uint32_t(width)) {
        menu.items.push_back(item);
        return;
    }
    std::string_view rest = item.text();
    while (!rest.empty()) {
        std::string_view piece = WrapNextLine(rest, width);
        item.textStart = piece.data();
        item.textLength = piece.size();
        menu.items.push_back(item);
    }
}

Menu ReadMenu(std::string_view response, int width)
{
    Menu menu;
    menu.items.reserve(16);
    menu.items.push_back({"", "", "", 0, 0, 0, 70, 'i'});
    size_t n = response.size();
    for (size_t p = 0; p < n;) {
        size_t end = std::min(response.find('\n', p), n), controls = 0;
        for (size_t i = p; i < end; ++i)
            controls += (unsigned char)response[i] < 32 && response[i] != '\t';
        std::string_view line = response.substr(p, end - p);
        p = end < n ? end + 1 : n;
        if (controls == 1 && line.back() == '\r') {
            line.remove_suffix(1);
        } else if (controls > 0) {
            std::string& copy = menu.cleaned.emplace_back();
            for (char c : line)
                if ((unsigned char)c >= 32 || c == '\t') copy += c;
            line = copy;
        }
        if (line == "." && p == n) break;
        AddItem(menu, line, width);
    }
    return menu;
}

std::string MenuStatusText(const Menu& menu, long selected)
{
    if (selected == 0) return "No selectable item found.";
    const MenuItem& item = menu.items[selected - 1];
    std::string_view selector = item.selector();
    if (StartsWithNoCase(selector, "url:")) return "URL: " + std::string(selector.substr(4));
    std::string status = "URL: gopher://" + std::string(item.host());
    if (item.port != 70) status += ":" + std::to_string(item.port);
    return status + "/" + item.type + std::string(selector);
}

std::string LinkLocator(const MenuItem& item)
{
    return std::string(item.host()) + ":" + std::to_string(item.port) + "/" + item.type +
           std::string(item.selector());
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
        WriteText(std::string(width + 2, ' '));
        return;
    }
    const MenuItem& item = menu.items[number - 1];
    std::string text = DisplayText(item, width);
    std::string fill(width - text.size(), ' ');
    if (!item.isLink()) {
        SetColors(item.type == 'i' ? InfoFg : ErrorItemFg, MenuBg);
        WriteText(" " + text + fill + " ");
        return;
    }
    SetColors(selected ? SelectedLabelFg : TypeLabelFg, selected ? SelectedBg : MenuBg);
    WriteText(" " + text.substr(0, 5));
    SetColors(selected ? SelectedFg : MenuTextFg, selected ? SelectedBg : MenuBg);
    WriteText(text.substr(5) + fill + " ");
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

static void FollowLink(const MenuItem& item)
{
    NextURL = LinkLocator(item);
    if (IsValidUrl(NextURL)) return;
    NextURL = CurrentURL;
    ShowMessage("The selected link appears to be broken. I won't follow it!\n\nPress any key...",
                -1);
}

void BrowseMenu()
{
    double opened = NowSeconds();
    int width = ScreenCols - 4, rows = ScreenRows - 3;
    DrawScreenFrame();
    Menu menu = ReadMenu(std::string_view(FileBuffer.data(), FileSize), width);
    MenuPlace place{1, menu.links.empty() ? 0 : menu.links.front()};
    while (NextURL.empty()) {
        DrawMenu(menu, place, width, rows);
        Pause(1);
        DrainKeys();
        WaitKey(-1);
        std::string key = ReadKey();
        place = MovedPlace(key, place, menu.links, menu.items.size(), rows);
        if (key == KeyEnter && place.selected > 0)
            FollowLink(menu.items[place.selected - 1]);
        else if (key == KeyF10)
            ShowSetupNotice();
        else
            ViewerCommand(key, opened, 1);
    }
}
