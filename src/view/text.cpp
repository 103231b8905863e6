// The text reader: display lines of a text, its pages and its keys.
#include "view/text.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include "common/clock.h"
#include "ui/frame.h"
#include "term/terminal.h"
#include "ui/wait.h"
#include "ui/wrap.h"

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

// Where the line after the display line at place starts, the end mark
// not yet passed.
static uint64_t NextPlace(std::string_view text, int width, uint64_t place)
{
    size_t pos = place >> 3, n = text.size();
    int skip = place & 7;
    if (skip == 0) {  // a short line of printable bytes takes no more cells than bytes
        size_t end = pos, limit = std::min(n, pos + size_t(width) + 1);
        while (end < limit && (unsigned char)text[end] >= 32) ++end;
        if ((end == n || text[end] == '\n') && end - pos <= size_t(width))
            return uint64_t(std::min(end + 1, n)) << 3;
    }
    std::string shown;
    size_t stop = ShownText(text, pos, skip, width, shown);
    std::string_view window = shown;
    WrapNextLine(window, width);
    if (window.empty() && (stop == n || text[stop] == '\n'))
        return uint64_t(std::min(stop + 1, n)) << 3;
    AdvanceShown(text, pos, skip, shown.size() - window.size());
    return uint64_t(pos) << 3 | uint64_t(skip);
}

// The place past the lines "." that start at place and have fewer than 3
// bytes after them: the end mark, dropped.
static uint64_t PastEndMark(std::string_view text, uint64_t place)
{
    for (size_t n = text.size();;) {
        size_t pos = place >> 3;
        if ((place & 7) != 0 || pos >= n || (pos > 0 && text[pos - 1] != '\n')) return place;
        int dots = 0;
        size_t i = pos;
        for (; i < n && text[i] != '\n'; ++i) {
            unsigned char c = text[i];
            if (c == '.' && ++dots == 1) continue;
            if (c >= 32 || c == '\t') return place;
        }
        size_t next = std::min(i + 1, n);
        if (dots != 1 || n - next >= 3) return place;
        place = uint64_t(next) << 3;
    }
}

TextLines::TextLines(std::string_view text, int w)
    : source(text), width(std::max(w, 1)), next(PastEndMark(text, 0))
{
    done = text.empty() || (next >> 3) >= text.size();
}

bool TextLines::extend(long long lines)
{
    for (; !done && lines > 0; --lines) {
        if (total % MarkedLines == 0) marks.push_back(next);
        ++total;
        next = PastEndMark(source, NextPlace(source, width, next));
        done = (next >> 3) >= source.size();
    }
    return done;
}

uint64_t TextLines::after(uint64_t place) const
{
    return PastEndMark(source, NextPlace(source, width, place));
}

uint64_t TextLines::place(long long n) const
{
    uint64_t at = marks[(n - 1) / MarkedLines];
    for (long long k = (n - 1) % MarkedLines; k > 0; --k) at = after(at);
    return at;
}

std::string TextLines::text(uint64_t place) const
{
    std::string shown;
    ShownText(source, place >> 3, place & 7, width, shown);
    std::string_view rest = shown;
    return std::string(WrapNextLine(rest, width));
}

long long TextLines::lineAt(uint64_t wanted) const
{
    if (total == 0) return 1;
    auto mark = std::upper_bound(marks.begin(), marks.end(), wanted);
    if (mark == marks.begin()) return 1;
    long long n = (mark - marks.begin() - 1) * MarkedLines + 1;
    for (uint64_t at = *(mark - 1); n < total && (at = after(at)) <= wanted;) ++n;
    return n;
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

static void DrawTextPage(const TextLines& lines, long long top, int width, int rows)
{
    SetColors(ReaderFg, ReaderBg);
    std::string blank(std::max(width, 0), ' ');
    Layout layout = ScreenLayout();
    uint64_t at = top <= lines.count() ? lines.place(top) : 0;
    for (int r = layout.top; r <= layout.bottom; ++r) {
        MoveCursor(r, layout.left, Cursor::Keep);
        WriteText(blank);
        MoveCursor(r, layout.left, Cursor::Keep);
        if (top + (r - layout.top) <= lines.count()) {
            WriteText(lines.text(at));
            at = lines.after(at);
        }
    }
    DrawScrollBar(lines.count(), rows, top);
    MoveCursor(layout.status, layout.cols, Cursor::Hide);
}

// The line count a move may go to: the text's own once it is all laid out.
static long long KnownCount(const TextLines& lines)
{
    return lines.done ? lines.count() : std::numeric_limits<long long>::max() / 4;
}

ViewerChoice ViewText(std::string_view text, int64_t fetched, const std::string& here,
                      double opened, const QuitQuestion& quits)
{
    int width = ScreenLayout().width, rows = ScreenLayout().workRows();
    TextLines lines(text, width);
    long long top = 1;
    std::optional<uint64_t> anchor;  // the top line's place, until found after a resize
    auto stretch = [&] { return lines.extend(LinesAtOnce); };
    // At a new size the text is laid out again, the line on top kept; the
    // page is drawn once its top line is found and a line past it is known.
    auto draw = [&] {
        Layout at = ScreenLayout();
        if (width != at.width || rows != at.workRows()) {
            if (!anchor && top <= lines.count()) anchor = lines.place(top);
            width = at.width, rows = at.workRows();
            lines = TextLines(text, width);
        }
        DrawScreenFrame();
        DrawStatusLine(FileSizeText(fetched));
        bool drawable = LayOut(stretch, [&] {
            if (anchor && lines.next <= *anchor && !lines.done) return false;
            if (anchor) top = lines.lineAt(*anchor), anchor.reset();
            return lines.count() >= top + rows;
        });
        if (!drawable) return false;
        top = MovedTop("", top, KnownCount(lines), rows);
        DrawTextPage(lines, top, width, rows);
        return true;
    };
    ShownLayer page(draw);
    for (;;) {
        std::string key = !draw()     ? PendingKey()
                          : lines.done ? NextViewerKey()
                                       : NextViewerKey([&] {
                                             return stretch() ? Work::Done : Work::More;
                                         });
        if (key.empty()) continue;
        top = MovedTop(key, top, KnownCount(lines), rows);
        ViewerChoice choice = ViewerCommand(key, here, opened, HelpMode::Reader, quits);
        if (choice.action == ViewerAction::Follow) quits.follow(choice.locator);
        if (choice.action != ViewerAction::None) return choice;
    }
}

ViewerChoice ReadText(std::string_view page, const std::string& here, const QuitQuestion& quits)
{
    double opened = NowSeconds();
    return ViewText(page, int64_t(page.size()), here, opened, quits);
}
