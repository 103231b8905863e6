// The gopher menu browser: its moves, its rows drawn, and its keys.
#include "view/menu.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "common/clock.h"
#include "common/url.h"
#include "term/terminal.h"
#include "ui/frame.h"
#include "ui/help.h"
#include "ui/message.h"
#include "view/shown_rows.h"

Menu::Menu(std::string_view response, int width) : rows(response, width), index(rows) {}

Menu::Menu(const Menu& other) : rows(other.rows), index(other.index) { index.use(rows); }

Menu& Menu::operator=(const Menu& other)
{
    rows = other.rows;
    index = other.index;
    index.use(rows);
    return *this;
}

Menu ReadMenu(std::string_view response, int width)
{
    Menu menu(response, width);
    while (!menu.extend(1 << 20)) {}
    return menu;
}

std::string MenuStatusText(const Menu& menu, long selected, int cells)
{
    if (selected == 0) return "No selectable item found.";
    return LinkStatusText(menu.entry(selected), cells);
}

static MenuPlace MovedUp(MenuPlace at, const MenuLinks& links)
{
    if (at.selected == 0 || at.selected == links.first()) {
        if (at.top > 1) --at.top;
    } else if (at.selected < at.top) {
        --at.top;
    } else {
        long above = links.above(at.selected);
        if (above <= at.top - 1) --at.top;
        if (above >= at.top) at.selected = above;
    }
    return at;
}

static MenuPlace MovedDown(MenuPlace at, const MenuLinks& links, long count, int rows)
{
    if (at.selected == 0 || at.selected == links.last()) {
        if (at.top < count - rows + 1) ++at.top;
    } else if (at.selected > at.top + rows - 1) {
        ++at.top;
    } else {
        long below = links.below(at.selected);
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
    if (key == KeyHome) return {1, links.first()};
    if (key == KeyEnd) return {std::max(count - rows + 1, 1L), links.last()};
    return place;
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

namespace {

// The browser's page: the menu read for the width it is shown at, and the
// selection over it.
class MenuPage : public ViewerPage {
public:
    MenuPage(std::string_view page, const std::string& locator, double when,
             const QuitQuestion& quit)
        : response(page), here(locator), opened(when), quits(quit)
    {
    }
    void resize() override;
    bool stretch() override { return menu.extend(LinesAtOnce); }
    bool finish(const std::function<bool()>& stop) override { return menu.finish(stop); }
    bool laidOut() const override { return menu.done(); }
    bool ready() override;
    void frame() override { DrawScreenFrame(); }
    void draw() override;
    // The first link read is shown at once, as the bar and the status line.
    bool news() override { return seeking && menu.rowIndex().flaggedCount() > 0; }
    ViewerChoice act(const std::string& key) override;

private:
    void drawRow(int row, const RowPlace* at, bool selected);
    const std::string& status();

    std::string_view response;
    const std::string& here;
    double opened;
    const QuitQuestion& quits;
    int width = ScreenLayout().menuWidth(), rows = ScreenLayout().workRows();
    Menu menu{response, width};
    MenuPlace place{1, 0};
    bool seeking = true;  // the selection goes to the first link once it is read
    // The place of the item on top, kept through resizes until a key moves
    // the view or the selection, so that a resize back shows the menu as it
    // was; the selected link's, and whether it was in view then, to keep it
    // there.
    std::optional<RowPlace> anchor, chosen;
    bool chosen_shown = false;
    bool placed = true;  // top and selected are the anchor's and the link's at this size
    // End waits for the menu to be read; a key that comes first is acted on
    // meanwhile, and one that moves the selection or the view cancels it.
    bool ending = false;
    ShownRows shown;
    long status_of = -1;  // the selected link whose status text is kept
    std::string status_text;
};

void MenuPage::resize()
{
    Layout at = ScreenLayout();
    if (width == at.menuWidth() && rows == at.workRows()) return;
    if (placed) {
        const RowIndex& index = menu.rowIndex();
        if (!anchor && place.top <= menu.count()) {
            anchor = index.place(place.top);
            chosen_shown = place.selected >= place.top && place.selected < place.top + rows;
        }
        chosen.reset();
        if (place.selected > 0) chosen = index.place(place.selected);
    }
    width = at.menuWidth(), rows = at.workRows();
    menu = Menu(response, width);
    placed = false;
    shown.clear();
    status_of = -1;
}

// The rows are drawn once the item on top and the selected link are read
// again, and a row past the view.
bool MenuPage::ready()
{
    const RowIndex& index = menu.rowIndex();
    if (!placed) {
        RowPlace wanted = std::max(anchor.value_or(RowPlace{}), chosen.value_or(RowPlace{}));
        if (!menu.done() && index.frontier() <= wanted) return false;
        place.top = anchor ? long(index.rowAt(*anchor)) : 1;
        if (chosen) place.selected = long(index.rowAt(*chosen));
        if (chosen && chosen_shown)
            place.top = std::clamp(place.top, place.selected - rows + 1, place.selected);
        placed = true;
    }
    if (seeking && index.flaggedCount() > 0) {
        if (place.selected == 0) place.selected = menu.first();
        seeking = false;
    }
    if (ending && !menu.done()) return false;
    if (std::exchange(ending, false)) {
        place = MovedPlace(KeyEnd, place, menu, menu.count(), rows);
        anchor.reset();
    }
    return menu.count() >= place.top + rows;
}

const std::string& MenuPage::status()
{
    // The status line waits for the first link.
    long of = seeking && !menu.done() ? -2 : place.selected;
    if (of != status_of) {
        status_text = of == -2 ? "" : MenuStatusText(menu, of, ScreenLayout().cols);
        status_of = of;
    }
    return status_text;
}

// at: the item, nullptr for an empty row below the last.
void MenuPage::drawRow(int row, const RowPlace* at, bool selected)
{
    MoveCursor(row, ScreenLayout().left, Cursor::Hide);
    if (!at) {
        SetColors(InfoFg, MenuBg);
        WriteText(std::string(std::max(width + 2, 0), ' '));
        return;
    }
    MenuEntry item = menu.source().entry(*at);
    std::string buffer;
    const ShownRows::Row& text =
        shown.add(*at, " ", [&] { return ShownDisplayText(item, width, buffer); });
    std::string fill(std::max(width - text.cells, 0), ' ');
    if (!item.isLink()) {
        SetColors(item.type == 'i' ? InfoFg : ErrorItemFg, MenuBg);
        WriteText(text.sent + fill + " ");
        return;
    }
    SetColors(selected ? SelectedLabelFg : TypeLabelFg, selected ? SelectedBg : MenuBg);
    WriteText(text.sent.substr(0, 6));
    SetColors(selected ? SelectedFg : MenuTextFg, selected ? SelectedBg : MenuBg);
    WriteText(text.sent.substr(std::min<size_t>(6, text.sent.size())) + fill + " ");
}

void MenuPage::draw()
{
    const RowIndex& index = menu.rowIndex();
    if (menu.done()) place.top = std::clamp(place.top, 1L, std::max(menu.count() - rows + 1, 1L));
    shown.newPage();
    RowPlace at = place.top <= menu.count() ? index.place(place.top) : RowPlace{};
    for (int r = 0; r < rows; ++r) {
        long n = place.top + r;
        drawRow(ScreenLayout().top + r, n <= menu.count() ? &at : nullptr, n == place.selected);
        if (n <= menu.count()) at = index.next(n, at);
    }
    DrawScrollBar(menu.count(), rows, place.top);
    DrawStatusLine(status());
}

ViewerChoice MenuPage::act(const std::string& key)
{
    if (key == KeyEnd && !menu.done() && !layOutAll()) {
        ending = true;
        return {};
    }
    MenuPlace moved = MovedPlace(key, place, menu, long(menu.rowIndex().knownCount()), rows);
    if (key == KeyUp || key == KeyDown || key == KeyHome) ending = false;
    if (moved.top != place.top || moved.selected != place.selected) anchor.reset();
    place = moved;
    if (key == KeyEnter && place.selected > 0) return FollowLink(menu.entry(place.selected), here);
    if (key != KeyF10) return ViewerCommand(key, here, opened, HelpMode::Menu, quits);
    ShowSetupNotice();
    return {};
}

}  // namespace

ViewerChoice BrowseMenu(std::string_view response, const std::string& here,
                        const QuitQuestion& quits)
{
    MenuPage page(WithoutByteOrderMark(response), here, NowSeconds(), quits);
    return RunViewer(page, quits);
}
