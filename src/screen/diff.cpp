// The shown and the drawn grid of the real terminal, and the bytes that
// turn the one into the other.
#include "screen/diff.h"

#include <termcap.h>

#include <algorithm>

#include "screen/cells.h"

namespace {

// Bytes a region scroll costs beyond the new line: setting and resetting
// the region and the motions around it.
constexpr int ScrollOverhead = 24;
// Cells in which a row moved by a scroll may still differ from the row drawn.
constexpr int NearlySame = 3;

std::string* TputsTarget = nullptr;

int AppendByte(int c)
{
    TputsTarget->push_back(char(c));
    return c;
}

std::string Capability(const char* id)
{
    const char* s = tgetstr(id, nullptr);
    return s ? s : "";
}

// The parameters of one SGR sequence ("\x1b[1;33m" gives "1;33"); false
// for anything else.
bool SgrParameters(std::string_view sequence, std::string& parameters)
{
    if (sequence.size() < 3 || sequence.substr(0, 2) != "\x1b[" || sequence.back() != 'm')
        return false;
    parameters = sequence.substr(2, sequence.size() - 3);
    return parameters.find_first_not_of("0123456789;") == parameters.npos;
}

// The description sets attributes and colours by SGR and ends them all
// with SGR 0 (with a font or character set choice the program never changes).
bool SpeaksSgr(const TermCaps& c)
{
    std::string expanded, parameters;
    auto plain = [&](const std::string& capability) {
        expanded.clear();
        Emit(expanded, capability);
        return capability.empty() || SgrParameters(expanded, parameters);
    };
    auto colour = [&](const std::string& capability) {
        expanded.clear();
        EmitGoto(expanded, capability, 0, 1);
        return capability.empty() || SgrParameters(expanded, parameters);
    };
    bool resets = c.me.find("\x1b[m") != c.me.npos || c.me.find("\x1b[0m") != c.me.npos ||
                  c.me.find("\x1b[0;") != c.me.npos;
    return resets && plain(c.md) && plain(c.mr) && plain(c.us) && colour(c.setfg) &&
           colour(c.setbg);
}

}  // namespace

void Emit(std::string& out, const std::string& capability)
{
    if (capability.empty()) return;
    TputsTarget = &out;
    tputs(capability.c_str(), 1, AppendByte);
}

void EmitGoto(std::string& out, const std::string& capability, int col, int row)
{
    if (capability.empty()) return;
    TputsTarget = &out;
    tputs(tgoto(capability.c_str(), col, row), 1, AppendByte);
}

TermCaps ReadTermCaps()
{
    TermCaps c;
    c.cm = Capability("cm");
    c.cl = Capability("cl");
    c.vi = Capability("vi");
    c.ve = Capability("ve");
    c.md = Capability("md");
    c.me = Capability("me");
    c.setfg = Capability("AF");
    c.setbg = Capability("AB");
    if (c.setfg.empty() || c.setbg.empty()) {
        c.setfg = Capability("Sf");
        c.setbg = Capability("Sb");
        c.ansi_colors = false;
    }
    c.many_colors = tgetnum("Co") >= 16;
    c.mr = Capability("mr");
    if (c.mr.empty()) c.mr = Capability("so");
    c.us = Capability("us");
    EmitGoto(c.insert, Capability("IC"), 0, 1);
    if (c.insert.empty()) c.insert = Capability("ic");
    c.pending_wrap = tgetflag("xn");
    c.erases_in_color = tgetflag("ut");
    c.automargins_off = Capability("RA");
    c.automargins_on = Capability("SA");
    if (c.automargins_on.empty()) c.automargins_off.clear();
    c.nd = Capability("nd");
    c.le = Capability("le");
    c.right = Capability("RI");
    c.column = Capability("ch");
    c.up = Capability("up");
    if (c.erases_in_color) c.erase = Capability("ec");
    c.cs = Capability("cs");
    c.sf = Capability("sf");
    c.sr = Capability("sr");
    c.al = Capability("al");
    c.dl = Capability("dl");
    // A region is scrolled only where both directions can be sent.
    if (c.sf.empty() || c.sr.empty()) c.cs.clear();
    if (c.al.empty() || c.dl.empty()) c.al.clear(), c.dl.clear();
    c.sgr = SpeaksSgr(c);
    return c;
}

DiffScreen::DiffScreen(const TermCaps& with, int c, int r, bool clip)
    : caps(with), cols(c), rows(r), clipped(clip), drawn(size_t(c) * r), shown(size_t(c) * r, Unknown())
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
    if (row > rows || col > cols + 1) row = col = 1;
    forget();
}

void DiffScreen::forget()
{
    known = false;
    trow = tcol = 0;
    tfg = tbg = tvisible = -1;
    tbold = treverse = tunderline = false;
}

void DiffScreen::move(int r, int c)
{
    changed = true;
    if (r == 0) r = row;
    if (c == 0) c = col;
    if (r < 1 || r > rows || c < 1 || c > cols) return;
    row = r;
    col = c;
}

void DiffScreen::colors(int f, int b)
{
    changed = true;
    fg = f;
    bg = b;
}

void DiffScreen::cursor(bool v)
{
    changed = true;
    visible = v;
}

// Writing over half of a wide character leaves a blank in its other half,
// as terminals do.
void DiffScreen::put(int c, const Cell& cell)
{
    auto at = [&](int x) -> Cell& { return drawnAt(row, x); };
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
            if (col <= cols) col = std::min(cols, col + 8 - (col - 1) % 8);
            ++i;
            continue;
        }
        CellSpan span = NextCell(text, i);
        Cell cell{std::string(text.substr(i, span.bytes)), int8_t(fg), int8_t(bg),
                  int8_t(std::min(span.width, 2))};
        i += span.bytes;
        if (cell.width == 0) {  // joins the character before it
            int c = std::min(col, cols + 1) - 1;
            if (c > 1 && drawnAt(row, c).width == 0) --c;
            if (c >= 1) drawnAt(row, c).ch += cell.ch;
            continue;
        }
        if (col + cell.width - 1 > cols) {  // on to the next row, as the terminal wraps
            if (row == rows) {  // past the last cell: the screen would scroll
                col = cols + 1;
                return;
            }
            ++row;
            col = 1;
        }
        put(col, cell);
        col += cell.width;
    }
}

void DiffScreen::newline()
{
    changed = true;
    col = 1;
    if (row < rows) {
        ++row;
        return;
    }
    std::move(drawn.begin() + cols, drawn.end(), drawn.begin());
    std::fill(drawn.end() - cols, drawn.end(), Cell{" ", int8_t(fg), int8_t(bg), 1});
}

void DiffScreen::clear()
{
    changed = true;
    std::fill(drawn.begin(), drawn.end(), Cell{" ", int8_t(fg), int8_t(bg), 1});
    row = col = 1;
    cleared = true;
    clear_fg = fg;
    clear_bg = bg;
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
    if (visible || place_cursor) moveTo(out, row, std::min(col, cols));
    setCursor(out, visible);
}

// Attributes off and the screen cleared, in the colours of the last
// clear where the terminal erases in colour.
void DiffScreen::startOver(std::string& out)
{
    Emit(out, caps.me);
    tfg = tbg = -1;
    tbold = treverse = tunderline = false;
    Cell blank = Unknown();
    if (!caps.cl.empty()) {
        if (caps.erases_in_color) {
            setColors(out, clear_fg, clear_bg);
            blank = {" ", int8_t(clear_fg), int8_t(clear_bg), 1};
        }
        Emit(out, caps.cl);
        trow = tcol = 1;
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
    trow = tcol = 1;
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
        EmitGoto(out, caps.cs, bottom - 1, top - 1);
        trow = tcol = 0;
        moveTo(out, up ? bottom : top, 1);
        Emit(out, up ? caps.sf : caps.sr);
        EmitGoto(out, caps.cs, rows - 1, 0);
        trow = tcol = 0;  // setting a region moves the cursor where terminals do not agree
    } else if (up) {
        moveTo(out, top, 1);
        Emit(out, caps.dl);
        if (bottom < rows || clipped) moveTo(out, bottom, 1), Emit(out, caps.al);
    } else {
        if (bottom < rows || clipped) moveTo(out, bottom, 1), Emit(out, caps.dl);
        moveTo(out, top, 1);
        Emit(out, caps.al);
    }
    if (caps.cs.empty()) trow = tcol = 0;  // terminals do not agree where lines moved leave it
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
        trow = tcol = 0;
        if (end < cols) trow = r, tcol = end + 1;
        moveTo(out, r, c);
    }
    out += cell.ch;
    if (last) Emit(out, caps.automargins_on);
    breakWide(r, c, end);
    tcol = end + 1;
    // At the margin, and after a disputed width, terminals do not agree.
    if (tcol > cols || disputed) trow = tcol = 0;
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
    tcol = cols;
    moveTo(out, rows, cols - 1);
    out += caps.insert;
    setColors(out, before.fg, before.bg);
    out += before.ch;
    breakWide(rows, cols - 1, cols);
    tcol = cols;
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
    EmitGoto(erase, caps.erase, 0, n);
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
    if (trow == r && tcol == c) return;
    std::string best, along;
    EmitGoto(best, caps.cm, c - 1, r - 1);
    auto consider = [&](std::string motion) {
        if (motion.size() < best.size()) best = std::move(motion);
    };
    if (trow > 0) {
        if (trow == r && horizontal(r, tcol, c, along)) consider(along);
        if (horizontal(r, 1, c, along)) {
            if (trow == r) consider("\r" + along);
            if (trow + 1 == r) consider((caps.newline_returns ? "\n" : "\r\n") + along);
        }
        if (trow - 1 == r && !caps.up.empty() && horizontal(r, tcol, c, along)) {
            std::string up;
            Emit(up, caps.up);
            consider(up + along);
        }
    }
    out += best;
    trow = r;
    tcol = c;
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
            again = cell == shownAt(r, x) && cell.width == 1 && cell.fg == tfg && cell.bg == tbg &&
                    (IsAscii(cell.ch) || !WidthDisputed(cell.ch));
            m += cell.ch;
        }
        if (again) consider(m);
        m.clear();
        EmitGoto(m, caps.right, 0, n);
        consider(m);
    }
    const std::string& step = to > from ? caps.nd : caps.le;
    m.clear();
    for (int k = 0; k < n && n <= 4; ++k) Emit(m, step);
    consider(m);
    m.clear();
    EmitGoto(m, caps.column, 0, to - 1);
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
    if (f == tfg && b == tbg) return;
    bool can_end = !caps.me.empty(), colourless = caps.setfg.empty();
    bool want_bold = !caps.many_colors && (f & 8) && !caps.md.empty() && can_end;
    bool want_reverse = colourless && b > 1 && !caps.mr.empty() && can_end;
    bool want_underline = colourless && (b & 8) && !caps.us.empty() && can_end;
    bool reset = (tbold && !want_bold) || (treverse && !want_reverse) ||
                 (tunderline && !want_underline);
    if (reset) tbold = treverse = tunderline = false, tfg = tbg = -1;
    std::vector<std::string> changes;  // as sent
    auto add = [&](const std::string& capability, int n) {
        changes.emplace_back();
        if (n < 0) Emit(changes.back(), capability);
        else EmitGoto(changes.back(), capability, 0, n);
    };
    if (reset) add(caps.me, -1);
    if (want_bold && !tbold) add(caps.md, -1);
    if (want_reverse && !treverse) add(caps.mr, -1);
    if (want_underline && !tunderline) add(caps.us, -1);
    static const int ansi[] = {0, 4, 2, 6, 1, 5, 3, 7};
    auto color = [&](int c) {
        int n = caps.ansi_colors ? ansi[c & 7] : c & 7;
        return caps.many_colors && (c & 8) ? n + 8 : n;
    };
    if (f != tfg && !caps.setfg.empty()) add(caps.setfg, color(f));
    if (b != tbg && !caps.setbg.empty()) add(caps.setbg, color(b));
    tbold = want_bold;
    treverse = want_reverse;
    tunderline = want_underline;
    tfg = f;
    tbg = b;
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
        if (i == 0 && reset) parameters = "0";
        else SgrParameters(changes[i], parameters);
        out += (i ? ";" : "") + parameters;
    }
    out += 'm';
}

void DiffScreen::setCursor(std::string& out, bool v)
{
    if (int(v) == tvisible) return;
    Emit(out, v ? caps.ve : caps.vi);
    tvisible = v;
}
