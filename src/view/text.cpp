// The text reader: display lines of a text, its pages and its keys.
#include "view/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/state.h"
#include "net/fetch.h"
#include "screen/frame.h"
#include "screen/help.h"
#include "screen/message.h"
#include "screen/prompt.h"
#include "screen/terminal.h"

// A packed display line: offset (40 bits), in the cleaned copy (1 bit), spaces
// of its first tab already shown (3 bits), length (20 bits). Screens are far
// narrower than the 20-bit limit the width is held to.
static const int MaxWidth = (1 << 20) - 1;

static uint64_t PackLine(size_t offset, bool cleaned, int skip, size_t length)
{
    return uint64_t(offset) << 24 | uint64_t(cleaned) << 23 | uint64_t(skip) << 20 | length;
}

// Appends the shown bytes of text, its first tab already skip spaces in,
// until out holds limit bytes or the text ends.
static void ExpandTabs(std::string_view text, int skip, size_t limit, std::string& out)
{
    for (char c : text) {
        if (out.size() >= limit) break;
        if (c == '\t') {
            out.append(std::min<size_t>(8 - skip, limit - out.size()), ' ');
            skip = 0;
        } else if ((unsigned char)c >= 32) {
            out += c;
        }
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

std::string TextLines::line(long long n) const
{
    uint64_t packed = lines[n - 1];
    bool inCleaned = packed >> 23 & 1;
    std::string_view buffer = inCleaned ? std::string_view(cleaned.data(), cleaned.size()) : source;
    std::string out;
    ExpandTabs(buffer.substr(packed >> 24), packed >> 20 & 7, packed & MaxWidth, out);
    return out;
}

// Cuts one logical line (offset base in its buffer) into display lines.
static void AddDisplayLines(TextLines& out, std::string_view line, size_t base, bool inCleaned,
                            size_t tabs, int width)
{
    size_t rest = line.size() + 7 * tabs;
    if (rest <= size_t(width)) {
        out.lines.push_back(PackLine(base, inCleaned, 0, rest));
        return;
    }
    // WrapNextLine looks no further than width + 1 bytes ahead, so it is given
    // just those, expanded: the pieces are the same as on the whole line.
    std::string scratch;
    size_t pos = 0, lastTab = tabs > 0 ? line.rfind('\t') : 0;
    int skip = 0;
    while (rest > 0) {
        bool tabsAhead = tabs > 0 && pos <= lastTab;
        std::string_view window = line.substr(pos, width + 1);
        if (tabsAhead) {
            scratch.clear();
            ExpandTabs(line.substr(pos), skip, width + 1, scratch);
            window = scratch;
        }
        size_t before = window.size();
        size_t piece = WrapNextLine(window, width).size();
        out.lines.push_back(PackLine(base + pos, inCleaned, skip, piece));
        size_t used = before - window.size();
        rest -= used;
        if (tabsAhead)
            AdvanceShown(line, pos, skip, used);
        else
            pos += used;
    }
}

TextLines SplitTextLines(std::string_view text, int width)
{
    width = std::clamp(width, 1, MaxWidth);
    TextLines out;
    out.source = text;
    out.lines.reserve(32);
    size_t n = text.size();
    for (size_t p = 0; p < n;) {
        size_t end = p, tabs = 0, controls = 0;
        for (; end < n && text[end] != '\n'; ++end) {
            unsigned char c = text[end];
            if (c < 32) (c == '\t' ? tabs : controls)++;
        }
        size_t next = end < n ? end + 1 : n;
        std::string_view line = text.substr(p, end - p);
        size_t base = p;
        bool crOnly = controls == 1 && end > p && text[end - 1] == '\r';
        bool inCleaned = controls > 0 && !crOnly;
        if (crOnly) line.remove_suffix(1);
        if (inCleaned) {
            base = out.cleaned.size();
            for (char c : line)
                if ((unsigned char)c >= 32 || c == '\t') out.cleaned.push_back(c);
            line = std::string_view(out.cleaned.data() + base, out.cleaned.size() - base);
        }
        if (!(line == "." && n - next < 3))
            AddDisplayLines(out, line, base, inCleaned, tabs, width);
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

void ViewerCommand(const std::string& key, double opened, int help)
{
    if (key == KeyF5) {
        if (std::fabs(NowSeconds() - opened) >= 0.5) {
            HistoryMark = DoNotHistorize;
            NextURL = CurrentURL;
        } else {
            ShowMessage(
                "Refreshing rate is limited to 2 times a second maximum. Calm down, speedy!", 4000);
        }
    } else if (key == KeyEscape) {
        QuitProgram("");
    } else if (key == KeyBackspace) {
        GoBack();
    } else if (key == KeyTab) {
        NextURL = AskForURL(CurrentURL);
    } else if (key == KeyF1) {
        ShowHelp(help);
    }
}

static void DrawTextPage(const TextLines& lines, long long top, int width, int rows)
{
    SetColors(ReaderFg, ReaderBg);
    std::string blank(std::max(width, 0), ' ');
    for (int r = 3; r <= ScreenRows - 1; ++r) {
        MoveCursor(r, 2, -1);
        WriteText(blank);
        MoveCursor(r, 2, -1);
        long long n = top + (r - 3);
        if (n <= lines.count()) WriteText(lines.line(n));
    }
    DrawScrollBar(lines.count(), rows, top);
    MoveCursor(ScreenRows, ScreenCols, 0);
}

// The line of after that holds the start of line n of before.
static long long SameLine(const TextLines& before, long long n, const TextLines& after)
{
    if (n > before.count()) return 1;
    uint64_t place = before.lines[n - 1], buffer = place >> 23 & 1, offset = place >> 24;
    long long found = 1;
    for (long long k = 0; k < after.count(); ++k) {
        uint64_t line = after.lines[k];
        if ((line >> 23 & 1) != buffer) continue;
        if ((line >> 24) > offset) break;
        found = k + 1;
    }
    return found;
}

void ViewText(std::string_view text, double opened)
{
    int width = ScreenCols - 2, rows = ScreenRows - 3;
    DrawScreenFrame();
    TextLines lines = SplitTextLines(text, width);
    DrawStatusLine(FileSizeText(FileSize));
    long long top = 1;
    while (NextURL.empty()) {
        if (width != ScreenCols - 2 || rows != ScreenRows - 3) {
            width = ScreenCols - 2, rows = ScreenRows - 3;
            DrawScreenFrame();
            TextLines relaid = SplitTextLines(text, width);
            top = MovedTop("", SameLine(lines, top, relaid), relaid.count(), rows);
            lines = std::move(relaid);
            DrawStatusLine(FileSizeText(FileSize));
        }
        DrawTextPage(lines, top, width, rows);
        Pause(1);
        DrainKeys();
        WaitKey(-1);
        std::string key = ReadKey();
        if (key == KeyResize) {
            FollowResize();
            continue;
        }
        top = MovedTop(key, top, lines.count(), rows);
        ViewerCommand(key, opened, 2);
    }
}

void ReadText()
{
    double opened = NowSeconds();
    ViewText(std::string_view(FileBuffer.data(), FileSize), opened);
}
