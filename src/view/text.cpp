// The text reader: display lines of a text, its pages and its keys.
#include "view/text.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/clock.h"
#include "net/fetch.h"
#include "screen/frame.h"
#include "screen/wrap.h"
#include "screen/terminal.h"
#include "screen/wait.h"

// A line starts less than 2^29 bytes after its block, which holds at most
// 4096 lines; the 3 bits below hold the spaces of a tab already shown.
static const size_t BlockReach = size_t(1) << 29;
static const size_t BlockLines = 4096;

void TextLines::add(size_t start, int skip)
{
    if (lines.size() % BlockLines == 0 || start - blocks.back().start >= BlockReach)
        blocks.push_back({count(), start});
    lines.push_back(uint32_t(start - blocks.back().start) << 3 | uint32_t(skip));
}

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
static void ShownText(std::string_view text, size_t pos, int skip, int width, std::string& out)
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
        if (i == text.size() || text[i] == '\n' || KnownCells(out) > width) return;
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

size_t TextLines::start(long long n, int& skip) const
{
    auto block = std::upper_bound(blocks.begin(), blocks.end(), n - 1,
                                  [](long long i, const Block& b) { return i < b.first; });
    uint32_t packed = lines[n - 1];
    skip = packed & 7;
    return (block - 1)->start + (packed >> 3);
}

std::string TextLines::line(long long n) const
{
    int skip;
    size_t at = start(n, skip);
    std::string shown;
    ShownText(source, at, skip, width, shown);
    std::string_view rest = shown;
    return std::string(WrapNextLine(rest, width));
}

// Cuts one logical line (at base in the text) of shown bytes into display
// lines; from after its last control code (special) on, it is its own shown text.
static void AddDisplayLines(TextLines& out, std::string_view line, size_t base, size_t shown,
                            size_t special, std::string& scratch)
{
    int width = out.width;
    if (shown <= size_t(width)) {  // no fewer bytes than cells
        out.add(base, 0);
        return;
    }
    size_t pos = 0;
    int skip = 0;
    while (shown > 0) {
        out.add(base + pos, skip);
        bool plain = special == line.npos || pos > special;
        std::string_view window = line.substr(pos);
        if (!plain) {
            scratch.clear();
            ShownText(line, pos, skip, width, scratch);
            window = scratch;
        }
        size_t before = window.size();
        WrapNextLine(window, width);
        size_t used = before - window.size();
        shown -= used;
        if (plain)
            pos += used;
        else
            AdvanceShown(line, pos, skip, used);
    }
}

TextLines SplitTextLines(std::string_view text, int width)
{
    TextLines out;
    out.source = text;
    out.width = std::max(width, 1);
    out.lines.reserve(32);
    std::string scratch;
    size_t n = text.size();
    for (size_t p = 0; p < n;) {
        // special: where the last control code stands, earlier: the one before it
        size_t end = p, tabs = 0, controls = 0, special = text.npos, earlier = text.npos;
        for (; end < n && text[end] != '\n'; ++end) {
            unsigned char c = text[end];
            if (c < 32) {
                earlier = std::exchange(special, end - p);
                (c == '\t' ? tabs : controls)++;
            }
        }
        size_t next = end < n ? end + 1 : n;
        std::string_view line = text.substr(p, end - p);
        if (end > p && text[end - 1] == '\r') {  // shows nothing, as if it were not there
            line.remove_suffix(1);
            --controls;
            special = earlier;
        }
        size_t shown = line.size() - controls + 7 * tabs;
        bool endMark = shown == 1 && *std::find_if(line.begin(), line.end(), [](char c) {
            return (unsigned char)c >= 32;
        }) == '.';
        if (!(endMark && n - next < 3)) AddDisplayLines(out, line, p, shown, special, scratch);
        p = next;
    }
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
    for (int r = 3; r <= ScreenRows - 1; ++r) {
        MoveCursor(r, 2, Cursor::Keep);
        WriteText(blank);
        MoveCursor(r, 2, Cursor::Keep);
        long long n = top + (r - 3);
        if (n <= lines.count()) WriteText(lines.line(n));
    }
    DrawScrollBar(lines.count(), rows, top);
    MoveCursor(ScreenRows, ScreenCols, Cursor::Hide);
}

// The line of after that holds the start of line n of before: the last one
// that starts there or before.
static long long SameLine(const TextLines& before, long long n, const TextLines& after)
{
    if (n > before.count()) return 1;
    auto place = [](const TextLines& lines, long long k) {
        int skip;
        size_t at = lines.start(k, skip);
        return std::pair(at, skip);
    };
    auto wanted = place(before, n);
    long long found = 1;
    for (long long low = 1, high = after.count(); low <= high;) {
        long long middle = (low + high) / 2;
        if (place(after, middle) <= wanted) found = middle, low = middle + 1;
        else high = middle - 1;
    }
    return found;
}

ViewerChoice ViewText(std::string_view text, double opened, const QuitQuestion& quits)
{
    int width = ScreenCols - 2, rows = ScreenRows - 3;
    TextLines lines = SplitTextLines(text, width);
    long long top = 1;
    // At a new size the text is laid out again, the line on top kept.
    auto draw = [&] {
        if (width != ScreenCols - 2 || rows != ScreenRows - 3) {
            width = ScreenCols - 2, rows = ScreenRows - 3;
            TextLines relaid = SplitTextLines(text, width);
            top = MovedTop("", SameLine(lines, top, relaid), relaid.count(), rows);
            lines = std::move(relaid);
        }
        DrawScreenFrame();
        DrawStatusLine(FileSizeText(FileSize));
        DrawTextPage(lines, top, width, rows);
    };
    ShownLayer page(draw);
    for (;;) {
        draw();
        std::string key = NextViewerKey();
        top = MovedTop(key, top, lines.count(), rows);
        ViewerChoice choice = ViewerCommand(key, opened, HelpMode::Reader, quits);
        if (choice.action != ViewerAction::None) return choice;
    }
}

ViewerChoice ReadText(const QuitQuestion& quits)
{
    double opened = NowSeconds();
    return ViewText(std::string_view(FileBuffer.data(), FileSize), opened, quits);
}
