// The gopher menu browser: menu lines read into items, the selection bar
// moved over the links, and the link followed.
#include "view/menu.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "common/clock.h"
#include "common/url.h"
#include "ui/frame.h"
#include "ui/help.h"
#include "ui/message.h"
#include "term/terminal.h"
#include "ui/wait.h"
#include "ui/wrap.h"

static const std::string MalformedText = "(The server sent a malformed item here)";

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

// What every malformed line is read as.
static const std::string MalformedLine = "3" + MalformedText + "\t\t\t0";
static const MenuLine MalformedFields = SplitMenuLine(MalformedLine);

static std::string_view OwnLine(std::string_view own, size_t at)
{
    return own.substr(at, own.find('\n', at) - at);
}

Menu::Menu(std::string_view text, int w)
    : response(text), width(std::max(w, 1)), next{FirstRow, 0, 0}
{
}

// A line's rows: one for a link or a line that fits, one for each piece
// WrapNextLine cuts of a longer one. Carriage returns and other control
// codes are dropped; a line with any but a last carriage return is read
// from its cleaned copy, made when the line is first read.
const Menu::Line& Menu::read(const Place& place) const
{
    if (last.line == place.line) return last;
    size_t n = response.size(), start = place.line;
    size_t end = std::min(response.find('\n', start), n), controls = 0;
    for (size_t i = start; i < end; ++i)
        controls += (unsigned char)response[i] < 32 && response[i] != '\t';
    std::string_view line = response.substr(start, end - start);
    static_cast<Line&>(last) = {place.line, {}, std::min(end + 1, n), 0, false, false};
    if (controls == 1 && line.back() == '\r') {
        line.remove_suffix(1);
    } else if (controls > 0) {
        if (place.own == own.size()) {
            for (char c : line)
                if ((unsigned char)c >= 32 || c == '\t') own += c;
            own += '\n';
        }
        line = OwnLine(own, place.own);
        last.cleaned = line.size() + 1;
    }
    last.endMark = line == "." && last.next == n;
    last.split = line.empty() ? MalformedFields : SplitMenuLine(line);
    if (last.split.malformed) last.split = MalformedFields;
    std::string_view shown = last.split.fields[1];
    last.wrapped = !IsLinkType(last.split.fields[0][0]) && shown.size() > size_t(width) &&
                   CellPrefix(shown, width) < shown.size();
    return last;
}

Menu::Place Menu::after(const Place& place) const
{
    if (place.line == FirstRow) return {0, place.own, 0};
    const Line& line = read(place);
    if (line.wrapped) {
        std::string_view shown = line.split.fields[1], rest = shown.substr(place.piece);
        WrapNextLine(rest, width);
        if (!rest.empty()) return {place.line, place.own, uint32_t(shown.size() - rest.size())};
    }
    return {line.next, place.own + line.cleaned, 0};
}

MenuEntry Menu::entry(const Place& place) const
{
    if (place.line == FirstRow) return {'i', {}, {}, {}, 70};
    const Line& line = read(place);
    auto& f = line.split.fields;
    if (line.wrapped) {
        std::string_view rest = f[1].substr(place.piece);
        return {f[0][0], WrapNextLine(rest, width), {}, {}, 70};
    }
    int port = RoundedNumber(f[4]);
    return {f[0][0], f[1], f[2], f[3], port == 0 ? 70 : port};
}

Menu::Place Menu::place(long number) const
{
    Place at = marks[(number - 1) / MarkedItems];
    for (long k = (number - 1) % MarkedItems; k > 0; --k) at = after(at);
    return at;
}

bool Menu::extend(long items)
{
    size_t n = response.size();
    bool one_row = MalformedText.size() <= size_t(width);
    for (; !done && items > 0; --items) {
        if (total % MarkedItems == 0) marks.push_back(next);
        ++total;
        if (one_row && next.line != FirstRow && next.piece == 0 && response[next.line] == '\n') {
            ++next.line;  // an empty line: one malformed item, read at once
        } else {
            if (next.piece == 0 && next.line != FirstRow &&
                IsLinkType(read(next).split.fields[0][0]))
                links.push_back(uint32_t(total));
            next = after(next);
        }
        // Only a line that starts with its "." or a control code may be the end mark.
        unsigned char first = next.line < n ? response[next.line] : 0;
        done = next.line >= n || (next.piece == 0 && (first == '.' || (first < 32 && first != '\n')) &&
                                  read(next).endMark);
    }
    return done;
}

Menu ReadMenu(std::string_view response, int width)
{
    Menu menu(response, width);
    while (!menu.extend(1 << 20)) {}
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

static MenuPlace MovedUp(MenuPlace at, const MenuLinks& links)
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

static MenuPlace MovedDown(MenuPlace at, const MenuLinks& links, long count, int rows)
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

MenuPlace MovedPlace(const std::string& key, MenuPlace place, const MenuLinks& links, long count,
                     int rows)
{
    if (key == KeyUp) return MovedUp(place, links);
    if (key == KeyDown) return MovedDown(place, links, count, rows);
    if (key == KeyHome) return {1, links.empty() ? 0 : long(links.front())};
    if (key == KeyEnd)
        return {std::max(count - rows + 1, 1L), links.empty() ? 0 : long(links.back())};
    return place;
}

// at: the item, nullptr for an empty row below the last.
static void DrawMenuRow(const Menu& menu, const Menu::Place* at, bool selected, int width)
{
    if (!at) {
        SetColors(InfoFg, MenuBg);
        WriteText(std::string(std::max(width + 2, 0), ' '));
        return;
    }
    MenuEntry item = menu.entry(*at);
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

static void DrawMenu(const Menu& menu, MenuPlace place, int width, int rows,
                     const std::string& status)
{
    Menu::Place at = place.top <= menu.count() ? menu.place(place.top) : Menu::Place{};
    for (int r = 0; r < rows; ++r) {
        MoveCursor(ScreenLayout().top + r, ScreenLayout().left, Cursor::Hide);
        bool shown = place.top + r <= menu.count();
        DrawMenuRow(menu, shown ? &at : nullptr, place.top + r == place.selected, width);
        if (shown) at = menu.after(at);
    }
    DrawScrollBar(menu.count(), rows, place.top);
    DrawStatusLine(status);
}

// A broken link leads back to the menu itself.
static ViewerChoice FollowLink(const MenuEntry& link, const std::string& here)
{
    std::string locator = LinkLocator(link);
    if (IsValidUrl(locator)) return {ViewerAction::Follow, locator};
    ShowMessage("The selected link appears to be broken. I won't follow it!\n\nPress any key...",
                -1);
    return {ViewerAction::Follow, here};
}

// The item count a move may go to: the menu's own once it is all read.
static long KnownCount(const Menu& menu)
{
    return menu.done ? menu.count() : std::numeric_limits<long>::max() / 4;
}

// Where the selection was before a resize, until the menu read again for
// the new width has its link: the same link stays selected on the same
// screen row where it can.
struct SelectedLink {
    size_t index;  // in links
    long above;    // rows of the view above it
};

static void PlaceAgain(MenuPlace& place, const SelectedLink& was, const Menu& menu, int rows)
{
    place.selected = menu.links[was.index];
    place.top = std::clamp(place.selected - was.above, place.selected - rows + 1, place.selected);
}

static ViewerChoice ActOnMenuKey(const std::string& key, Menu& menu, MenuPlace& place, int rows,
                                 const std::string& here, double opened,
                                 const QuitQuestion& quits)
{
    if (key == KeyEnd && !menu.done)  // all of it read first, unless another key comes
        LayOut([&] { return menu.extend(LinesAtOnce); }, [] { return false; });
    place = MovedPlace(key, place, menu.links, KnownCount(menu), rows);
    if (key == KeyEnter && place.selected > 0) return FollowLink(menu.entry(place.selected), here);
    if (key != KeyF10) return ViewerCommand(key, here, opened, HelpMode::Menu, quits);
    ShowSetupNotice();
    return {};
}

// Where the selected link stands, to be found again in the menu read anew.
static SelectedLink LinkOf(const Menu& menu, MenuPlace place)
{
    auto k = std::lower_bound(menu.links.begin(), menu.links.end(), place.selected);
    return {size_t(k - menu.links.begin()), place.selected - place.top};
}

// The browser's page: the menu read for the width it is shown at, and the
// selection over it.
struct MenuPage {
    MenuPage(std::string_view page, const std::string& locator) : response(page), here(locator) {}
    std::string_view response;
    const std::string& here;
    int width = ScreenLayout().menuWidth(), rows = ScreenLayout().workRows();
    Menu menu{response, width};
    MenuPlace place{1, 0};
    bool seeking = true;  // the selection goes to the first link once it is read
    std::optional<SelectedLink> was;

    bool stretch() { return menu.extend(LinesAtOnce); }
    bool placed();
    bool draw();
};

bool MenuPage::placed()
{
    if (was && menu.links.size() > was->index) PlaceAgain(place, *was, menu, rows), was.reset();
    if (seeking && !menu.links.empty()) {
        if (place.selected == 0) place.selected = menu.links.front();
        seeking = false;
    }
    return !was;
}

// At a new size the menu is read again; the rows are drawn once the
// selected link is read again and a row past the view.
bool MenuPage::draw()
{
    Layout at = ScreenLayout();
    if (width != at.menuWidth() || rows != at.workRows()) {
        if (!was && place.selected > 0) was = LinkOf(menu, place);
        width = at.menuWidth(), rows = at.workRows();
        menu = Menu(response, width);
    }
    DrawScreenFrame();
    if (!LayOut([this] { return stretch(); },
                [this] { return placed() && menu.count() >= place.top + rows; }))
        return false;
    placed();
    if (menu.done) place.top = std::clamp(place.top, 1L, std::max(menu.count() - rows + 1, 1L));
    // The status line waits for the first link.
    DrawMenu(menu, place, width, rows,
             seeking && !menu.done ? "" : MenuStatusText(menu, place.selected));
    return true;
}

ViewerChoice BrowseMenu(std::string_view response, const std::string& here,
                        const QuitQuestion& quits)
{
    double opened = NowSeconds();
    MenuPage page(response, here);
    ShownLayer shown([&] { page.draw(); });
    // The first link read is shown at once, as the bar and the status line.
    auto meanwhile = [&] {
        if (page.stretch()) return Work::Done;
        return page.seeking && !page.menu.links.empty() ? Work::Shown : Work::More;
    };
    for (;;) {
        std::string key = !page.draw()      ? PendingKey()
                          : page.menu.done ? NextViewerKey()
                                           : NextViewerKey(meanwhile);
        if (key.empty()) continue;
        ViewerChoice choice = ActOnMenuKey(key, page.menu, page.place, page.rows, here, opened, quits);
        if (choice.action == ViewerAction::Follow) quits.follow(choice.locator);
        if (choice.action != ViewerAction::None) return choice;
    }
}
