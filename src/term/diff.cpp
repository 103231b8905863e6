// The shown and the drawn grid of the real terminal, and the bytes that
// turn the one into the other.
#include "term/diff.h"

#include <algorithm>

#include "term/cells.h"

namespace {

// Bytes a region scroll costs beyond the new line: setting and resetting
// the region and the motions around it.
constexpr int ScrollOverhead = 24;
// Cells in which a row moved by a scroll may still differ from the row drawn.
constexpr int NearlySame = 3;

}  // namespace

DiffScreen::DiffScreen(const TermCaps& with, int c, int r, bool clip)
    : caps(with), cols(c), rows(r), clipped(clip), drawn(size_t(c) * r),
      shown(size_t(c) * r, Unknown())
{
}

void DiffScreen::resize(int c, int r, bool clip)
{
    std::vector<Cell> kept(size_t(c) * r);
    for (int y = 1; y <= std::min(r, rows); ++y)
        for (int x = 1; x <= std::min(c, cols); ++x) kept[Index(y, x, c)] = drawnAt(y, x);
    // A wide character cut by the new right edge is no character any more.
    if (c < cols)
        for (int y = 1; y <= std::min(r, rows); ++y)
            if (kept[Index(y, c, c)].width == 2) kept[Index(y, c, c)] = {};
    drawn = std::move(kept);
    shown.assign(size_t(c) * r, Unknown());
    cols = c;
    rows = r;
    clipped = clip;
    if (pen.row > rows || pen.col > cols + 1) pen.row = pen.col = 1;
    forget();
}

void DiffScreen::forget()
{
    known = false;
    term.row = term.col = 0;
    term.fg = term.bg = term.visible = -1;
    term.bold = term.reverse = term.underline = false;
}

void DiffScreen::move(int r, int c)
{
    changed = true;
    if (r == 0) r = pen.row;
    if (c == 0) c = pen.col;
    if (r < 1 || r > rows || c < 1 || c > cols) return;
    pen.row = r;
    pen.col = c;
}

void DiffScreen::colors(int f, int b)
{
    changed = true;
    pen.fg = f;
    pen.bg = b;
}

void DiffScreen::cursor(bool v)
{
    changed = true;
    pen.visible = v;
}

// Writing over half of a wide character leaves a blank in its other half,
// as terminals do.
void DiffScreen::put(int c, const Cell& cell)
{
    auto at = [&](int x) -> Cell& { return drawnAt(pen.row, x); };
    int end = c + cell.width - 1;
    if (at(c).width == 0 && c > 1) at(c - 1) = {" ", at(c - 1).fg, at(c - 1).bg, 1};
    if (at(end).width == 2 && end < cols) at(end + 1) = {" ", at(end + 1).fg, at(end + 1).bg, 1};
    at(c) = cell;
    if (cell.width == 2) at(c + 1) = {"", cell.fg, cell.bg, 0};
}

void DiffScreen::write(std::string_view text)
{
    changed = true;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\t') {  // on to the next stop of eight, never past the last column
            if (pen.col <= cols) pen.col = std::min(cols, pen.col + 8 - (pen.col - 1) % 8);
            ++i;
            continue;
        }
        CellSpan span = NextCell(text, i);
        Cell cell{std::string(text.substr(i, span.bytes)), int8_t(pen.fg), int8_t(pen.bg),
                  int8_t(std::min(span.width, 2))};
        i += span.bytes;
        if (cell.width == 0) {  // joins the character before it
            int c = std::min(pen.col, cols + 1) - 1;
            if (c > 1 && drawnAt(pen.row, c).width == 0) --c;
            if (c >= 1) drawnAt(pen.row, c).ch += cell.ch;
            continue;
        }
        if (pen.col + cell.width - 1 > cols) {  // on to the next row, as the terminal wraps
            if (pen.row == rows) {  // past the last cell: the screen would scroll
                pen.col = cols + 1;
                return;
            }
            ++pen.row;
            pen.col = 1;
        }
        put(pen.col, cell);
        pen.col += cell.width;
    }
}

void DiffScreen::newline()
{
    changed = true;
    pen.col = 1;
    if (pen.row < rows) {
        ++pen.row;
        return;
    }
    std::move(drawn.begin() + cols, drawn.end(), drawn.begin());
    std::fill(drawn.end() - cols, drawn.end(), Cell{" ", int8_t(pen.fg), int8_t(pen.bg), 1});
}

void DiffScreen::clear()
{
    changed = true;
    std::fill(drawn.begin(), drawn.end(), Cell{" ", int8_t(pen.fg), int8_t(pen.bg), 1});
    pen.row = pen.col = 1;
    cleared = true;
    clear_fg = pen.fg;
    clear_bg = pen.bg;
}

// The last cell of a terminal that wraps at once, and has no way to stop
// it, would scroll the screen: it is never written.
bool DiffScreen::unsendable(int r, int c, int width) const
{
    return r == rows && c + width - 1 == cols && !caps.pending_wrap &&
           caps.automargins_off.empty();
}

void DiffScreen::render(std::string& out, bool place_cursor)
{
    if (!changed && known && !place_cursor) return;
    changed = false;
    if (!known) startOver(out);
    else if (cleared) clearIfCheaper(out);
    cleared = false;
    scrollIfCheaper(out);
    for (int r = 1; r <= rows; ++r) sendRow(out, r);
    if (pen.visible || place_cursor) moveTo(out, pen.row, std::min(pen.col, cols));
    setCursor(out, pen.visible);
}

void DiffScreen::park(std::string& out)
{
    if (!pen.visible) moveTo(out, rows, 1);
}

std::string DiffScreen::text(int r) const
{
    std::string row;
    for (int c = 1; c <= cols; ++c) row += drawn[Index(r, c, cols)].ch;
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

// The terminal put in a known state, whatever another program left (line
// drawing, a scroll region, insert mode, attributes), and the screen
// cleared, in the colours of the last clear where the terminal erases in
// colour.
void DiffScreen::startOver(std::string& out)
{
    Emit(out, caps.me);
    Emit(out, caps.ascii);
    Emit(out, caps.ei);
    if (!caps.cs.empty()) {
        EmitGoto(out, caps.cs, 0, rows - 1);
        term.row = term.col = 0;  // setting a region moves the cursor where terminals do not agree
    }
    term.fg = term.bg = -1;
    term.bold = term.reverse = term.underline = false;
    Cell blank = Unknown();
    if (!caps.cl.empty()) {
        if (caps.erases_in_color) {
            setColors(out, clear_fg, clear_bg);
            blank = {" ", int8_t(clear_fg), int8_t(clear_bg), 1};
        }
        Emit(out, caps.cl);
        term.row = term.col = 1;
    }
    std::fill(shown.begin(), shown.end(), blank);
    known = true;
}

void DiffScreen::clearIfCheaper(std::string& out)
{
    if (caps.cl.empty() || !caps.erases_in_color) return;
    Cell blank{" ", int8_t(clear_fg), int8_t(clear_bg), 1};
    size_t keep = 0, wipe = caps.cl.size();
    for (size_t i = 0; i < drawn.size(); ++i) {
        keep += !(drawn[i] == shown[i]);
        wipe += !(drawn[i] == blank);
    }
    if (wipe >= keep) return;
    setColors(out, clear_fg, clear_bg);
    Emit(out, caps.cl);
    term.row = term.col = 1;
    std::fill(shown.begin(), shown.end(), blank);
}

int DiffScreen::rowDifference(int drawn_row, int shown_row)
{
    int n = 0;
    for (int c = 1; c <= cols; ++c) n += !(drawnAt(drawn_row, c) == shownAt(shown_row, c));
    return n;
}

// A page moved by one line is one region of rows that would match the
// shown rows one below (or above): the region whose rows gain the most is
// scrolled when that saves more than the scroll and its new line cost.
void DiffScreen::scrollIfCheaper(std::string& out)
{
    if ((caps.cs.empty() && caps.al.empty()) || rows < 3) return;
    std::vector<int> same(rows + 1);
    int total = 0;
    for (int r = 1; r <= rows; ++r) total += same[r] = rowDifference(r, r);
    if (total <= cols + ScrollOverhead) return;
    for (bool up : {true, false}) {
        int best = 0, run = 0, start = 0, top = 0, bottom = 0;
        for (int r = up ? 1 : 2; r <= (up ? rows - 1 : rows); ++r) {
            if (run <= 0) run = 0, start = r;
            // Only rows that are (but for a scroll bar) the shown rows moved count:
            // blanks that happen to match cost little to send anyway.
            int moved = rowDifference(r, up ? r + 1 : r - 1);
            run += moved <= NearlySame ? same[r] - moved : -cols;
            if (run > best) best = run, top = start, bottom = r;
        }
        if (best == 0) continue;
        int fresh = up ? bottom + 1 : top - 1;
        if (best + same[fresh] - cols - ScrollOverhead <= 0) continue;
        scrollRegion(out, up ? top : fresh, up ? fresh : bottom, up);
        return;
    }
}

// The rows from top to bottom move up (or down) by one; the row let in is
// blank in colours the terminals do not agree on, so it counts as unknown.
void DiffScreen::scrollRegion(std::string& out, int top, int bottom, bool up)
{
    // Scrolling the whole window would move rows the grid does not hold.
    if (!caps.cs.empty() && top == 1 && bottom == rows && !clipped) {
        moveTo(out, up ? bottom : top, 1);
        Emit(out, up ? caps.sf : caps.sr);
    } else if (!caps.cs.empty()) {
        EmitGoto(out, caps.cs, top - 1, bottom - 1);
        term.row = term.col = 0;
        moveTo(out, up ? bottom : top, 1);
        Emit(out, up ? caps.sf : caps.sr);
        EmitGoto(out, caps.cs, 0, rows - 1);
        term.row = term.col = 0;  // setting a region moves the cursor where terminals do not agree
    } else if (up) {
        moveTo(out, top, 1);
        Emit(out, caps.dl);
        if (bottom < rows || clipped) moveTo(out, bottom, 1), Emit(out, caps.al);
    } else {
        if (bottom < rows || clipped) moveTo(out, bottom, 1), Emit(out, caps.dl);
        moveTo(out, top, 1);
        Emit(out, caps.al);
    }
    if (caps.cs.empty()) term.row = term.col = 0;  // terminals do not agree where lines moved leave it
    auto line = [&](int r) { return shown.begin() + Index(r, 1, cols); };
    if (up) {
        std::move(line(top + 1), line(bottom + 1), line(top));
        std::fill(line(bottom), line(bottom + 1), Unknown());
    } else {
        std::move_backward(line(top), line(bottom), line(bottom + 1));
        std::fill(line(top), line(top + 1), Unknown());
    }
}

void DiffScreen::sendRow(std::string& out, int r)
{
    for (int c = 1; c <= cols; ++c) {
        if (drawnAt(r, c) == shownAt(r, c)) continue;
        int start = drawnAt(r, c).width == 0 && c > 1 ? c - 1 : c;  // the whole wide character
        int width = std::max<int>(drawnAt(r, start).width, 1);
        if (int erased = eraseBlanks(out, r, start)) width = erased;
        else if (!unsendable(r, start, width)) sendCell(out, r, start);
        else sendLastByInsert(out);
        c = start + width - 1;
    }
}

// A character whose width terminals dispute is written over blanks in its
// own cells, and the cursor placed anew after it: however many cells the
// terminal gives it, no other cell moves or keeps what was there before.
void DiffScreen::sendCell(std::string& out, int r, int c)
{
    const Cell& cell = drawnAt(r, c);
    int end = c + std::max<int>(cell.width, 1) - 1;
    bool disputed = !IsAscii(cell.ch) && WidthDisputed(cell.ch);
    moveTo(out, r, c);
    setColors(out, cell.fg, cell.bg);
    bool last = r == rows && end == cols && !caps.pending_wrap;
    if (last) Emit(out, caps.automargins_off);
    if (disputed) {
        out.append(end - c + 1, ' ');
        term.row = term.col = 0;
        if (end < cols) term.row = r, term.col = end + 1;
        moveTo(out, r, c);
    }
    out += cell.ch;
    if (last) Emit(out, caps.automargins_on);
    breakWide(r, c, end);
    term.col = end + 1;
    // At the margin, and after a disputed width, terminals do not agree.
    if (term.col > cols || disputed) term.row = term.col = 0;
}

// The last cell of a terminal that wraps at once: written one cell to the
// left and pushed into place by a blank inserted before it, which the
// cell to the left is written into.
void DiffScreen::sendLastByInsert(std::string& out)
{
    const Cell &last = drawnAt(rows, cols), &before = drawnAt(rows, cols - 1);
    if (caps.insert.empty() || cols < 2 || last.width != 1 || before.width != 1 ||
        WidthDisputed(last.ch) || WidthDisputed(before.ch))
        return;
    moveTo(out, rows, cols - 1);
    setColors(out, last.fg, last.bg);
    out += last.ch;
    term.col = cols;
    moveTo(out, rows, cols - 1);
    out += caps.insert;
    setColors(out, before.fg, before.bg);
    out += before.ch;
    breakWide(rows, cols - 1, cols);
    term.col = cols;
}

// The terminal breaks a wide character written half over; the cells from
// first to last then show what was drawn.
void DiffScreen::breakWide(int r, int first, int last)
{
    if (shownAt(r, first).width == 0 && first > 1) shownAt(r, first - 1) = Unknown();
    if (shownAt(r, last).width == 2 && last < cols) shownAt(r, last + 1) = Unknown();
    for (int x = first; x <= last; ++x) shownAt(r, x) = drawnAt(r, x);
}

// A long run of blanks in one colour is erased in place rather than
// written; returns the cells erased, 0 when writing them is cheaper.
int DiffScreen::eraseBlanks(std::string& out, int r, int c)
{
    if (caps.erase.empty()) return 0;
    const Cell& first = drawnAt(r, c);
    if (first.ch != " ") return 0;
    int n = 1, differing = 1;
    for (; c + n <= cols && drawnAt(r, c + n) == first; ++n)
        if (!(shownAt(r, c + n) == first)) differing = n + 1;
    n = differing;
    std::string erase;
    EmitGoto(erase, caps.erase, n, 0);
    if (n <= int(erase.size()) + 4) return 0;
    moveTo(out, r, c);
    setColors(out, first.fg, first.bg);
    out += erase;
    breakWide(r, c, c + n - 1);
    return n;
}

// The shortest of the motions that work from where the terminal's cursor
// is known to be; the absolute one always works.
void DiffScreen::moveTo(std::string& out, int r, int c)
{
    if (term.row == r && term.col == c) return;
    std::string best, along;
    EmitGoto(best, caps.cm, r - 1, c - 1);
    auto consider = [&](std::string motion) {
        if (motion.size() < best.size()) best = std::move(motion);
    };
    if (term.row > 0) {
        if (term.row == r && horizontal(r, term.col, c, along)) consider(along);
        if (horizontal(r, 1, c, along)) {
            if (term.row == r) consider("\r" + along);
            if (term.row + 1 == r) consider((caps.newline_returns ? "\n" : "\r\n") + along);
        }
        if (term.row - 1 == r && !caps.up.empty() && horizontal(r, term.col, c, along)) {
            std::string up;
            Emit(up, caps.up);
            consider(up + along);
        }
    }
    out += best;
    term.row = r;
    term.col = c;
}

// Along a row from one column to another: the cells between written again
// where they are shown as drawn in the colours in use, a count, single
// steps, or the column itself. False when none of these is known.
bool DiffScreen::horizontal(int r, int from, int to, std::string& motion)
{
    motion.clear();
    if (from == to) return true;
    bool found = false;
    auto consider = [&](const std::string& m) {
        if (!m.empty() && (!found || m.size() < motion.size())) motion = m, found = true;
    };
    std::string m;
    int n = std::abs(to - from);
    if (to > from) {
        bool again = true;
        for (int x = from; x < to && again; ++x) {
            const Cell& cell = drawnAt(r, x);
            again = cell == shownAt(r, x) && cell.width == 1 && cell.fg == term.fg &&
                    cell.bg == term.bg && (IsAscii(cell.ch) || !WidthDisputed(cell.ch));
            m += cell.ch;
        }
        if (again) consider(m);
        m.clear();
        EmitGoto(m, caps.right, n, 0);
        consider(m);
    }
    const std::string& step = to > from ? caps.nd : caps.le;
    m.clear();
    for (int k = 0; k < n && n <= 4; ++k) Emit(m, step);
    consider(m);
    m.clear();
    EmitGoto(m, caps.column, to - 1, 0);
    consider(m);
    return found;
}

// Bright foregrounds are bold where the terminal has only eight colours;
// where it has no colours, a background other than the page's (black or
// blue: bars, boxes, fields, the title and status lines) is reverse video,
// and a bright one (the fields) underlined too. These attributes can only be
// ended by ending every attribute.
void DiffScreen::setColors(std::string& out, int f, int b)
{
    if (f == term.fg && b == term.bg) return;
    bool can_end = !caps.me.empty(), colourless = caps.setfg.empty();
    bool want_bold = !caps.many_colors && (f & 8) && !caps.md.empty() && can_end;
    bool want_reverse = colourless && b > 1 && !caps.mr.empty() && can_end;
    bool want_underline = colourless && (b & 8) && !caps.us.empty() && can_end;
    bool reset = (term.bold && !want_bold) || (term.reverse && !want_reverse) ||
                 (term.underline && !want_underline);
    if (reset) term.bold = term.reverse = term.underline = false, term.fg = term.bg = -1;
    std::vector<std::string> changes;  // as sent
    auto add = [&](const std::string& capability, int n) {
        changes.emplace_back();
        if (n < 0) Emit(changes.back(), capability);
        else EmitGoto(changes.back(), capability, n, 0);
    };
    if (reset) add(caps.me, -1);
    if (want_bold && !term.bold) add(caps.md, -1);
    if (want_reverse && !term.reverse) add(caps.mr, -1);
    if (want_underline && !term.underline) add(caps.us, -1);
    static const int ansi[] = {0, 4, 2, 6, 1, 5, 3, 7};
    auto color = [&](int c) {
        int n = caps.ansi_colors ? ansi[c & 7] : c & 7;
        return caps.many_colors && (c & 8) ? n + 8 : n;
    };
    if (f != term.fg && !caps.setfg.empty()) add(caps.setfg, color(f));
    if (b != term.bg && !caps.setbg.empty()) add(caps.setbg, color(b));
    term.bold = want_bold;
    term.reverse = want_reverse;
    term.underline = want_underline;
    term.fg = f;
    term.bg = b;
    sendAttributes(out, changes, reset);
}

// One sequence for all the changes where the terminal speaks SGR; the end
// of every attribute, first when it is there, is SGR 0.
void DiffScreen::sendAttributes(std::string& out, const std::vector<std::string>& changes,
                                bool reset)
{
    if (!caps.sgr || changes.size() < 2) {
        for (auto& c : changes) out += c;
        return;
    }
    out += "\x1b[";
    std::string parameters;
    for (size_t i = 0; i < changes.size(); ++i) {
        if (i == 0 && reset) parameters.assign(1, '0');
        else SgrParameters(changes[i], parameters);
        if (i > 0) out += ';';
        out += parameters;
    }
    out += 'm';
}

void DiffScreen::setCursor(std::string& out, bool v)
{
    if (int(v) == term.visible) return;
    Emit(out, v ? caps.ve : caps.vi);
    term.visible = v;
}
