// The text reader: display lines of a text, its pages and its keys.
#include "view/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "common/clock.h"
#include "term/terminal.h"
#include "ui/frame.h"
#include "ui/wrap.h"
#include "view/shown_rows.h"
#include "view/skim.h"

// The cells of the characters at the start of shown that are known whole:
// those with all bytes of the character after them there too.
static int KnownCells(std::string_view shown)
{
    if (IsAscii(shown)) return int(shown.size()) - 1;
    int cells = 0;
    for (size_t i = 0; i < shown.size();) {
        CellSpan span = NextCell(shown, i);
        if (i + span.bytes + 4 > shown.size()) break;
        cells += span.width;
        i += span.bytes;
    }
    return cells;
}

// Appends the shown bytes of the line that goes on at pos in text, its tab
// there already skip spaces in: tabs as spaces, no other control code (so
// the bytes around one may make a character). They go on to the end of the
// line, or as far as WrapNextLine looks, in whole characters.
// Returns where they stop in text.
static size_t ShownText(std::string_view text, size_t pos, int skip, int width, std::string& out)
{
    size_t i = pos;
    for (size_t limit = size_t(width) + 2;; limit *= 2) {
        for (; i < text.size() && text[i] != '\n' && out.size() < limit; ++i) {
            unsigned char c = text[i];
            if (c == '\t')
                out.append(8 - std::exchange(skip, 0), ' ');
            else if (c >= 32)
                out += char(c);
        }
        if (i == text.size() || text[i] == '\n' || KnownCells(out) > width) return i;
    }
}

// Moves the position past used shown bytes of a line.
static void AdvanceShown(std::string_view line, size_t& pos, int& skip, size_t used)
{
    while (used > 0) {
        if (line[pos] != '\t') {
            used -= (unsigned char)line[pos] >= 32;
            ++pos;
        } else if (used < size_t(8 - skip)) {
            skip += used;
            used = 0;
        } else {
            used -= 8 - skip;
            skip = 0;
            ++pos;
        }
    }
}

// The place past the lines "." that start at place and have fewer than 3
// bytes after them: the end mark, dropped.
static RowPlace PastEndMark(std::string_view text, RowPlace place)
{
    for (size_t n = text.size();;) {
        size_t pos = place.at;
        if (place.piece != 0 || pos >= n || (pos > 0 && text[pos - 1] != '\n')) return place;
        int dots = 0;
        size_t i = pos;
        for (; i < n && text[i] != '\n'; ++i) {
            unsigned char c = text[i];
            if (c == '.' && ++dots == 1) continue;
            if (c >= 32 || c == '\t') return place;
        }
        size_t next = std::min(i + 1, n);
        if (dots != 1 || n - next >= 3) return place;
        place = {next, 0};
    }
}

TextRows::TextRows(std::string_view page, int w) : text(page), cut(std::max(w, 1)) {}

RowPlace TextRows::first() const { return PastEndMark(text, {0, 0}); }

RowPlace TextRows::after(const RowPlace& place) const
{
    return PastEndMark(text, nextPlace(place));
}

RowPlace TextRows::lineAfter(uint64_t at) const
{
    size_t lf = text.find('\n', at);
    return lf == text.npos ? RowPlace{text.size(), 0} : PastEndMark(text, {lf + 1, 0});
}

// The display line at pos, where the bytes from pos on hold no control code
// as far as the line depends on them: laid out from the text itself. The
// bytes looked at grow sixteenfold until the line is known, so a line of
// endless marks is read little more often than once.
bool TextRows::cleanLine(size_t pos, std::string_view& line, size_t& next) const
{
    size_t n = text.size();
    // A row of ASCII shows as many bytes as cells; another, mostly no more
    // than four a cell.
    bool ascii = IsAscii(text.substr(pos, size_t(cut) + 2));
    for (size_t reach = size_t(cut) * (ascii ? 1 : 4) + 8;; reach *= 16) {
        size_t end = std::min(n, pos + reach), low = FindLow(text.substr(0, end), pos);
        std::string_view part = text.substr(pos, low - pos), rest = part;
        if (low == n || text[low] == '\n') {  // the rest of the line
            line = WrapNextLine(rest, cut);
            next = rest.empty() ? std::min(low + 1, n) : pos + (part.size() - rest.size());
            return true;
        }
        if (WrapNextLineOf(rest, cut, line)) {
            next = pos + (part.size() - rest.size());
            return true;
        }
        if (low < end) return false;
    }
}

// Where the line after the display line at place starts, the end mark
// not yet passed.
RowPlace TextRows::nextPlace(const RowPlace& place) const
{
    size_t pos = place.at, n = text.size();
    int skip = int(place.piece);
    if (skip == 0) {
        // A rest of a line of no more bytes than cells has no tab to widen it.
        size_t limit = std::min(n, pos + size_t(cut) + 1);
        const void* lf = std::memchr(text.data() + pos, '\n', limit - pos);
        size_t end = lf ? size_t(static_cast<const char*>(lf) - text.data()) : limit;
        if ((lf || end == n) && end - pos <= size_t(cut) &&
            !std::memchr(text.data() + pos, '\t', end - pos))
            return {std::min(end + 1, n), 0};
        std::string_view line;
        size_t next;
        if (cleanLine(pos, line, next)) {
            if (line.size() > RowIndex::MarkedBytes && !longRow(place)) keep(pos, line);
            return {next, 0};
        }
    }
    std::string shown;
    size_t stop = ShownText(text, pos, skip, cut, shown);
    std::string_view window = shown;
    WrapNextLine(window, cut);
    if (window.empty() && (stop == n || text[stop] == '\n')) return {std::min(stop + 1, n), 0};
    AdvanceShown(text, pos, skip, shown.size() - window.size());
    return {pos, uint64_t(skip)};
}

void TextRows::keep(size_t pos, std::string_view line) const
{
    ShownRows::Row row{{pos, 0}, SafeText(line), TextWidth(line)};
    std::lock_guard held(long_rows->lock);
    long_rows->rows.try_emplace(pos, std::move(row));
}

const ShownRows::Row* TextRows::longRow(const RowPlace& place) const
{
    if (place.piece != 0) return nullptr;
    std::lock_guard held(long_rows->lock);
    auto found = long_rows->rows.find(place.at);
    return found == long_rows->rows.end() ? nullptr : &found->second;
}

std::string_view TextRows::line(const RowPlace& place, std::string& buffer) const
{
    std::string_view line;
    size_t next;
    if (place.piece == 0 && cleanLine(place.at, line, next)) return line;
    buffer.clear();
    ShownText(text, place.at, int(place.piece), cut, buffer);
    std::string_view rest = buffer;
    return WrapNextLine(rest, cut);
}

// Lines that end before the last bytes may be no end mark.
static const size_t EndRoom = 4;

// A line of no more bytes than the width and no tab is one row. Where the
// width holds a block, a block of such lines is counted by its line feeds.
// From a line's start, up to rows rows.
RowSource::Run TextRows::skimLines(size_t start, long long rows) const
{
    size_t width = size_t(cut);
    size_t limit = text.size() > EndRoom ? text.size() - EndRoom : 0;
    long long count = 0;
    for (size_t p = start; count < rows && p + 64 <= limit && p - start <= width; p += 64) {
        ByteMasks m = MasksAt(text.data() + p);
        uint64_t lf = m.tab ? m.lf & ((m.tab & -m.tab) - 1) : m.lf;  // the lines before a tab
        int lines = __builtin_popcountll(lf);
        if (lf && width >= 64 && count + lines <= rows && p + __builtin_ctzll(lf) - start <= width) {
            count += lines;
            start = p + 64 - __builtin_clzll(lf);
        } else {
            for (; lf && count < rows; lf &= lf - 1) {
                size_t end = p + __builtin_ctzll(lf);
                if (end - start > width) return {count, 0, {start, 0}};
                ++count;
                start = end + 1;
            }
        }
        if (m.tab) break;
    }
    return {count, 0, {start, 0}};
}

// Short lines counted, and the rows of longer ones of plain ASCII wrapped
// in place.
RowSource::Run TextRows::skim(const RowPlace& from, long long rows) const
{
    if (from.piece != 0) return {0, 0, from};
    RowPlace at = from;
    long long count = 0;
    while (count < rows) {
        if (at.at == 0 || text[at.at - 1] == '\n') {
            Run lines = skimLines(at.at, rows - count);
            count += lines.rows;
            if (lines.rows > 0) at = PastEndMark(text, lines.next);
            if (count == rows) break;
        }
        WrappedRows wrapped = WrapAsciiRows(text, at.at, size_t(cut), rows - count);
        if (wrapped.rows == 0) break;
        count += wrapped.rows;
        at = wrapped.ended ? PastEndMark(text, {wrapped.next, 0}) : RowPlace{wrapped.next, 0};
    }
    return {count, 0, at};
}

TextLines::TextLines(std::string_view text, int width) : rows(text, width), index(rows) {}

TextLines::TextLines(const TextLines& other) : rows(other.rows), index(other.index)
{
    index.use(rows);
}

TextLines& TextLines::operator=(const TextLines& other)
{
    rows = other.rows;
    index = other.index;
    index.use(rows);
    return *this;
}

std::string TextLines::line(long long n) const
{
    std::string buffer;
    return std::string(rows.line(index.place(n), buffer));
}

TextLines SplitTextLines(std::string_view text, int width)
{
    TextLines out(text, width);
    while (!out.extend(1 << 20)) {}
    return out;
}

long long MovedTop(const std::string& key, long long top, long long count, int rows)
{
    if (key == KeyUp) top -= 1;
    if (key == KeyDown) top += 1;
    if (key == KeyPageUp) top -= rows;
    if (key == KeyPageDown) top += rows;
    if (key == KeyHome) top = 1;
    if (key == KeyEnd) top = count - rows + 1;
    if (top + rows - 1 > count) top = count - rows + 1;
    if (top > 1 && count <= rows) top = 1;
    if (top < 1) top = 1;
    return top;
}

std::string FileSizeText(int64_t bytes)
{
    char figure[64];
    std::snprintf(figure, sizeof figure, "%.2f", bytes / 1024.0);
    return std::string("File size: ") + figure + " KiB";
}

namespace {

// The reader's page: the text laid out for the width it is shown at, and
// the line on top.
class TextPage : public ViewerPage {
public:
    TextPage(std::string_view page, int64_t bytes, const std::string& locator, double when,
             const QuitQuestion& quit)
        : text(page), fetched(bytes), here(locator), opened(when), quits(quit)
    {
    }
    void resize() override;
    bool stretch() override { return lines.extend(LinesAtOnce); }
    bool finish(const std::function<bool()>& stop) override { return lines.finish(stop); }
    bool laidOut() const override { return lines.done(); }
    bool ready() override;
    void frame() override;
    void draw() override;
    ViewerChoice act(const std::string& key) override;

private:
    std::string_view text;
    int64_t fetched;
    const std::string& here;
    double opened;
    const QuitQuestion& quits;
    int width = ScreenLayout().width, rows = ScreenLayout().workRows();
    TextLines lines{text, width};
    long long top = 1;
    // The place of the line on top, kept through resizes until a key moves
    // the page, so that a resize back shows the page as it was.
    std::optional<RowPlace> anchor;
    bool placed = true;  // top is the anchor's line at this size
    // End waits for the text to be laid out; a key that comes first is
    // acted on meanwhile, and one that moves the page cancels it.
    bool ending = false;
    ShownRows shown;
};

void TextPage::resize()
{
    Layout at = ScreenLayout();
    if (width == at.width && rows == at.workRows()) return;
    if (!anchor && top <= lines.count()) anchor = lines.rowIndex().place(top);
    width = at.width, rows = at.workRows();
    lines = TextLines(text, width);
    placed = !anchor;
    shown.clear();
}

// The page is drawn once its top line is found and a line past the page is known.
bool TextPage::ready()
{
    if (!placed) {
        if (!lines.done() && lines.rowIndex().frontier() <= *anchor) return false;
        top = lines.rowIndex().rowAt(*anchor);
        placed = true;
    }
    if (ending && !lines.done()) return false;
    if (std::exchange(ending, false)) top = MovedTop(KeyEnd, top, lines.count(), rows), anchor.reset();
    return lines.count() >= top + rows;
}

void TextPage::frame()
{
    DrawScreenFrame();
    DrawStatusLine(FileSizeText(fetched));
}

void TextPage::draw()
{
    top = MovedTop("", top, lines.knownCount(), rows);
    SetColors(ReaderFg, ReaderBg);
    std::string blank(std::max(width, 0), ' ');
    Layout layout = ScreenLayout();
    const RowIndex& index = lines.rowIndex();
    RowPlace at = top <= lines.count() ? index.place(top) : RowPlace{};
    std::string buffer;
    shown.newPage();
    for (int r = 0; r < rows; ++r) {
        MoveCursor(layout.top + r, layout.left, Cursor::Keep);
        WriteText(blank);
        MoveCursor(layout.top + r, layout.left, Cursor::Keep);
        if (top + r > lines.count()) continue;
        const ShownRows::Row* laid = lines.source().longRow(at);
        auto own = [&] { return lines.source().line(at, buffer); };
        WriteText((laid ? shown.add(*laid) : shown.add(at, "", own)).sent);
        at = index.next(top + r, at);
    }
    DrawScrollBar(lines.count(), rows, top);
    MoveCursor(layout.status, layout.cols, Cursor::Hide);
}

ViewerChoice TextPage::act(const std::string& key)
{
    if (key == KeyEnd && !lines.done() && !layOutAll()) {
        ending = true;
        return {};
    }
    if (MovedTop(key, 2, RowIndex::Unbounded, rows) != 2) ending = false;
    long long moved = MovedTop(key, top, lines.knownCount(), rows);
    if (moved != top) top = moved, anchor.reset();
    return ViewerCommand(key, here, opened, HelpMode::Reader, quits);
}

}  // namespace

ViewerChoice ViewText(std::string_view text, int64_t fetched, const std::string& here,
                      double opened, const QuitQuestion& quits)
{
    TextPage page(text, fetched, here, opened, quits);
    return RunViewer(page, quits);
}

ViewerChoice ReadText(std::string_view page, const std::string& here, const QuitQuestion& quits)
{
    double opened = NowSeconds();
    return ViewText(WithoutByteOrderMark(page), int64_t(page.size()), here, opened, quits);
}
