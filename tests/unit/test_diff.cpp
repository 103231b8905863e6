// The real terminal's output: what one render sends after a drawing, and,
// through a small xterm-like emulator, that random drawings reach the
// screen exactly as the in-memory screen shows them.
#include <gtest/gtest.h>
#include <termcap.h>
#include <utf8proc.h>

#include <random>
#include <string>
#include <vector>

#include "term/diff.h"
#include "term/memory_screen.h"

namespace {

// Loads a terminal's termcap entry and reads the capabilities from it at once, since the next call
// overwrites the shared entry. The buffer is static so that it outlives the call for the termcap
// library.
TermCaps Caps(const char* name)
{
    static char entry[4096];
    EXPECT_EQ(tgetent(entry, name), 1) << name;
    return ReadTermCaps();
}

// The part of xterm the output uses: UTF-8 text with pending wrap, cursor
// motions, colours, clearing with the current background, scroll regions,
// line insertion and deletion, cursor visibility, and the character set and
// insert mode put back at a fresh start (ASCII and off: nothing changes).
struct Emulator {
    // One screen cell. It holds a character with its combining marks; an empty string marks the
    // right half of a wide character, whose text is in the cell to the left.
    struct Cell {
        std::string ch = " ";
        int fg = -1, bg = -1;  // ANSI colours, -1 the default
        bool bold = false;
    };
    // Rows and columns count from 0 here, while the sequences and the program's screens count from
    // 1. The scroll region runs from top to bottom, both included.
    int cols, rows, row = 0, col = 0, top = 0, bottom, fg = -1, bg = -1;
    // wrap is set when the last column has been written: the cursor stays there, and only the next
    // printed character moves to a new line.
    bool bold = false, wrap = false, visible = true;
    std::vector<std::vector<Cell>> cells;

    Emulator(int c, int r) : cols(c), rows(r), bottom(r - 1), cells(r, std::vector<Cell>(c)) {}

    // Erasing takes the colours in use, as the screen tests' emulator does.
    Cell blank() const { return {" ", fg, bg, bold}; }
    // At the bottom margin the region scrolls up; below it the cursor just moves down, stopping at
    // the last row. With the top line erased first, inserting at index bottom puts the new line
    // exactly on the margin and leaves the lines under it in place. The new line has default
    // colours, not those in use, so output that leaves it unpainted where the drawing has a colour
    // is caught.
    void lineFeed()
    {
        if (row == bottom) {
            cells.erase(cells.begin() + top);
            cells.insert(cells.begin() + bottom, std::vector<Cell>(cols));
        } else if (row < rows - 1) {
            ++row;
        }
    }
    // The mirror of lineFeed: at the top margin the bottom line goes and an empty one comes in
    // above.
    void reverseIndex()
    {
        if (row == top) {
            cells.erase(cells.begin() + bottom);
            cells.insert(cells.begin() + top, std::vector<Cell>(cols));
        } else if (row > 0) {
            --row;
        }
    }
    // Writing over either half of a wide character blanks the other.
    void put(int c, const Cell& cell)
    {
        // An empty cell is a right half, so its left half is in the cell before; an empty cell
        // after this one means that this one is a left half. Either way the partner is blanked
        // before the new character goes in.
        if (cells[row][c].ch.empty() && c > 0) cells[row][c - 1] = blank();
        if (c + 1 < cols && cells[row][c + 1].ch.empty()) cells[row][c + 1] = blank();
        cells[row][c] = cell;
    }
    void print(const std::string& ch, int width)
    {
        if (width == 0) {
            // With a wrap pending the cursor still stands on the last written cell; otherwise that
            // cell is the one to its left.
            int c = wrap ? col : std::max(col - 1, 0);  // the cell last written
            // A mark after a wide character lands on the empty right half first: with the
            // character in columns 0 and 1 and the cursor at 2, it steps from 1 to 0, where the
            // text is.
            if (cells[row][c].ch.empty() && c > 0) --c;
            cells[row][c].ch += ch;
            return;
        }
        // A wide character that does not fit wraps as well: at column 9 of 10, 9 + 2 is more than
        // 10, so it starts the next line.
        if (wrap || col + width > cols) {
            col = 0;
            wrap = false;
            lineFeed();
        }
        put(col, {ch, fg, bg, bold});
        if (width == 2) {
            // The second half may fall on the left half of another wide character, whose right
            // half would then be left without its text.
            if (col + 2 < cols && cells[row][col + 2].ch.empty()) cells[row][col + 2] = blank();
            cells[row][col + 1] = {"", fg, bg, bold};
        }
        col += width;
        // The cursor never leaves the row: after writing column 9 of 10 it stays at 9 with the
        // wrap pending.
        if (col >= cols) {
            col = cols - 1;
            wrap = true;
        }
    }
    // Applies the codes in order, so a leading 0 clears everything before the codes after it set
    // the new colours. Codes the program is not expected to send fail the test.
    void sgr(const std::vector<int>& p)
    {
        for (size_t i = 0; i < p.size(); ++i) {
            int a = p[i];
            if (a == 0) fg = bg = -1, bold = false;
            else if (a == 1) bold = true;
            else if (a >= 30 && a <= 37) fg = a - 30;
            else if (a >= 40 && a <= 47) bg = a - 40;
            else if (a >= 90 && a <= 97) fg = a - 90 + 8;
            else if (a >= 100 && a <= 107) bg = a - 100 + 8;
            else if (a == 39) fg = -1;
            else if (a == 49) bg = -1;
            else if ((a == 38 || a == 48) && i + 2 < p.size() && p[i + 1] == 5) {
                (a == 38 ? fg : bg) = p[i + 2];
                // The indexed form takes three numbers: 38;5;12 sets the foreground to 12, and the
                // 5 and the 12 must not be read as codes of their own.
                i += 2;
            } else ADD_FAILURE() << "SGR " << a;
        }
    }
    // Carries out one control sequence, given its final byte, its numbers and whether it began
    // with a question mark.
    void csi(char final, const std::vector<int>& p, bool priv)
    {
        // A count left out or given as 0 means 1; the erasing and colour cases make no use of it.
        int n = p.empty() || p[0] == 0 ? 1 : p[0];
        // Each such sequence drops a pending wrap, colour changes included: a narrow character
        // printed next overwrites the last cell instead of starting a new line.
        wrap = false;
        if (priv) return;  // cursor visibility, bracketed paste: nothing on the cells
        switch (final) {
        case 'H': row = std::min(n, rows) - 1, col = std::min(p.size() > 1 && p[1] ? p[1] : 1, cols) - 1; break;
        // The whole screen is cleared whatever the parameter, and the cursor stays where it is.
        case 'J': for (auto& line : cells) for (auto& c : line) c = blank(); break;
        case 'K': for (int c = col; c < cols; ++c) cells[row][c] = blank(); break;
        case 'X': for (int c = col; c < std::min(cols, col + n); ++c) cells[row][c] = blank(); break;
        case 'm': sgr(p.empty() ? std::vector<int>{0} : p); break;
        case 'C': col = std::min(cols - 1, col + n); break;
        case '@':
            for (int k = 0; k < n && col < cols; ++k) {
                // The last cell falls off the row before the blank goes in at the cursor, so the
                // row keeps its length.
                cells[row].pop_back();
                cells[row].insert(cells[row].begin() + col, blank());
            }
            break;
        case 'D': col = std::max(0, col - n); break;
        case 'A': row = std::max(top, row - n); break;
        case 'G': col = std::min(n, cols) - 1; break;
        case 'd': row = std::min(n, rows) - 1; break;
        case 'r':
            // 2;5r gives rows 1 to 4 counted from 0; without numbers the region is the whole
            // screen again. The cursor goes home either way, so the output has to place it anew
            // before drawing on.
            top = n - 1, bottom = (p.size() > 1 && p[1] ? p[1] : rows) - 1;
            row = col = 0;
            break;
        case 'l':
            if (p != std::vector<int>{4}) ADD_FAILURE() << "mode " << n;
            break;
        case 'L':
        case 'M':
            // Outside the scroll region both sequences do nothing.
            if (row < top || row > bottom) break;
            for (int k = 0; k < n; ++k) {
                // Insertion drops the line at the bottom margin and opens one at the cursor;
                // deletion drops the cursor's line and opens one at the margin. One line out and
                // one in keeps the rows outside that stretch where they were.
                cells.erase(cells.begin() + (final == 'L' ? bottom : row));
                cells.insert(cells.begin() + (final == 'L' ? row : bottom), std::vector<Cell>(cols));
            }
            col = 0;
            break;
        default: ADD_FAILURE() << "CSI " << final;
        }
    }
    // Reads output bytes and passes them on as sequences, controls or characters. Nothing is kept
    // between calls but the screen's state, so a sequence or a UTF-8 character must be whole
    // within one call.
    void feed(const std::string& bytes)
    {
        for (size_t i = 0; i < bytes.size();) {
            unsigned char c = bytes[i];
            if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                size_t j = i + 2;
                bool priv = j < bytes.size() && bytes[j] == '?';
                if (priv) ++j;
                std::vector<int> p;
                std::string number;
                for (; j < bytes.size() && (isdigit((unsigned char)bytes[j]) || bytes[j] == ';'); ++j) {
                    // An empty number counts as 0, as atoi gives for an empty string.
                    if (bytes[j] == ';') p.push_back(std::atoi(number.c_str())), number.clear();
                    else number += bytes[j];
                }
                // The last number has no semicolon after it: 1;37;42 gives three numbers and 1;
                // gives 1 and 0, while a sequence without any leaves the list empty.
                if (!number.empty() || !p.empty()) p.push_back(std::atoi(number.c_str()));
                csi(bytes[j], p, priv);
                i = j + 1;
            } else if (c == 0x1b) {
                char what = bytes[i + 1];
                wrap = false;
                if (what == 'M') reverseIndex();
                else if (what == 'D') lineFeed();
                else if (what != '(') ADD_FAILURE() << "ESC " << what;
                // Choosing a character set takes a third byte, which names the set.
                i += what == '(' ? 3 : 2;
            } else if (c == '\r') {
                col = 0, wrap = false, ++i;
            } else if (c == '\n') {
                // The column is kept: going to the start of the next row takes a carriage return
                // as well.
                wrap = false, lineFeed(), ++i;
            } else if (c == '\b') {
                col = std::max(0, col - 1), wrap = false, ++i;
            } else if (c == 0x0f) {  // shift in: G0, which is ASCII here
                ++i;
            } else if (c < 0x20) {
                ADD_FAILURE() << "control " << int(c), ++i;
            } else {
                utf8proc_int32_t code;
                auto n = utf8proc_iterate((const utf8proc_uint8_t*)bytes.data() + i,
                                          bytes.size() - i, &code);
                // Fatal, since the length of a broken character is no step forward and the loop
                // could not go on from it.
                ASSERT_GT(n, 0) << "broken UTF-8 sent";
                print(bytes.substr(i, n), utf8proc_charwidth(code));
                i += n;
            }
        }
    }
    // The program's colour of an ANSI one; bold makes an eight-colour
    // foreground bright.
    static int Program(int ansi, bool bright)
    {
        // ANSI and the program number the colours with red and blue exchanged: ANSI 1 is 4 here, 4
        // is 1, 3 is 6 and 6 is 3. The bright bit is taken off for the lookup and added again, so
        // bold ANSI 7 becomes 15. The default, -1, is passed through.
        static const int map[] = {0, 4, 2, 6, 1, 5, 3, 7};
        if (ansi < 0) return -1;
        if (bright && ansi < 8) ansi += 8;
        return map[ansi & 7] + (ansi & 8);
    }
};

// Draws with the same calls into a DiffScreen and a MemoryScreen.
struct Both {
    // diff is the screen under test, memory says what should be seen, and emulator shows what the
    // bytes sent by diff make of a terminal.
    DiffScreen diff;
    MemoryScreen memory;
    Emulator emulator;
    std::string sent;

    Both(const TermCaps& caps, int cols, int rows)
        : diff(caps, cols, rows), memory(cols, rows), emulator(cols, rows) {}
    void move(int r, int c) { diff.move(r, c), memory.move(r, c); }
    void colors(int f, int b) { diff.colors(f, b), memory.colors(f, b); }
    void write(const std::string& t) { diff.write(t), memory.write(t); }
    void newline() { diff.newline(), memory.newline(); }
    void clear() { diff.clear(), memory.clear(); }
    // Feeds the emulator only what this render sent and returns it. The emulator keeps its state
    // from one render to the next, as a real terminal would.
    std::string render()
    {
        std::string out;
        diff.render(out);
        emulator.feed(out);
        sent += out;
        return out;
    }
    // Every cell the emulator shows is the memory screen's, but a last cell
    // that cannot be written.
    ::testing::AssertionResult same(bool last_cell = true) const
    {
        for (int r = 1; r <= memory.rows; ++r)
            for (int c = 1; c <= memory.cols; ++c) {
                if (!last_cell && r == memory.rows && c == memory.cols) continue;
                const auto& m = memory.at(r, c);
                const auto& e = emulator.cells[r - 1][c - 1];
                // Bold brightens the foreground alone, so the background is translated without it.
                int fg = Emulator::Program(e.fg, e.bold), bg = Emulator::Program(e.bg, false);
                if (m.ch != e.ch || m.fg != fg || m.bg != bg)
                    return ::testing::AssertionFailure()
                           << "row " << r << " col " << c << ": \"" << e.ch << "\" " << fg << "/"
                           << bg << " instead of \"" << m.ch << "\" " << m.fg << "/" << m.bg;
            }
        return ::testing::AssertionSuccess();
    }
};

// Each case draws a common start and its own preparation, renders them, then draws the change and
// compares the exact bytes of the second render. The emulator confirms that those bytes also lead
// to the right screen.
TEST(DiffScreen, SendsOnlyWhatChanged)
{
    TermCaps xterm = Caps("xterm-256color");
    struct Case {
        const char* what;
        void (*before)(Both&);
        void (*after)(Both&);
        std::string bytes;
    } cases[] = {
        {"nothing drawn anew", [](Both&) {}, [](Both& b) { b.move(3, 3), b.write("cdef"); }, ""},
        {"one cell", [](Both&) {}, [](Both& b) { b.move(3, 4), b.write("X"); }, "\b\b\bX"},
        {"a short gap written again",
         [](Both&) {},
         [](Both& b) { b.move(3, 2), b.write("Bcd"), b.move(3, 6), b.write("F"); },
         "\r BcdeF"},
        {"a long gap stepped over",
         [](Both&) {},
         [](Both& b) { b.move(2, 1), b.write("Q"), b.move(2, 10), b.write("Z"); },
         "\x1b[2;1HQ\x1b[8CZ"},
        {"the next row",
         [](Both&) {},
         [](Both& b) { b.move(3, 6), b.write("Y"), b.move(4, 1), b.write("Z"); },
         "\bY\r\nZ"},
        {"a colour run changes colours once",
         [](Both&) {},
         [](Both& b) {
             // Going from 15 on 4 to 15 on 2 leaves the foreground alone, so the second run sends
             // only 42.
             b.colors(15, 4), b.move(5, 1), b.write("red"), b.colors(15, 2), b.write("grn");
         },
         "\x1b[5;1H\x1b[97;41mred\x1b[42mgrn"},
        {"the last cell",
         [](Both&) {},
         [](Both& b) { b.colors(0, 3), b.move(6, 12), b.write("#"); },
         "\x1b[6;12H\x1b[30;46m#"},
        {"a wide character takes two cells",
         [](Both&) {},
         [](Both& b) { b.move(1, 5), b.write("\xe6\xbc\xa2"); },
         "\x1b[1;5H\xe6\xbc\xa2"},
        {"an emoji is written over blanks of its own, the cursor placed anew after it",
         [](Both&) {},
         [](Both& b) { b.move(1, 5), b.write("\xf0\x9f\x98\x80x"); },
         "\x1b[1;5H  \b\b\xf0\x9f\x98\x80\x1b[1;7Hx"},
        {"half a wide character overwritten leaves a blank",
         [](Both& b) { b.move(1, 5), b.write("\xe6\xbc\xa2"); },
         [](Both& b) { b.move(1, 6), b.write("x"); },
         "\x1b[1;5H x"},
        {"a page moved up by a line is scrolled",
         [](Both& b) {
             // Rows 1 to 6 hold b to g and then c to h. A line feed on the bottom row moves five
             // of them into place, so only the row of h is written.
             for (int r = 1; r <= 6; ++r) b.move(r, 1), b.write(std::string(12, 'a' + r));
         },
         [](Both& b) {
             for (int r = 1; r <= 6; ++r) b.move(r, 1), b.write(std::string(12, 'b' + r));
         },
         "\x1b[6;1H\nhhhhhhhhhhhh"},
        {"a region moved down by a line is scrolled",
         [](Both& b) {
             for (int r = 2; r <= 5; ++r) b.move(r, 1), b.write(std::string(12, 'a' + r));
         },
         [](Both& b) {
             // Rows 2 to 5 held c to f; c, d and e move down a row and N comes in above. The
             // region is set to those rows for the scroll and back to the full screen, which sends
             // the cursor home, so it is placed again before N is written.
             b.move(2, 1), b.write(std::string(12, 'N'));
             for (int r = 3; r <= 5; ++r) b.move(r, 1), b.write(std::string(12, 'a' + r - 1));
         },
         "\x1b[2;5r\x1b[2;1H\x1bM\x1b[1;6r\x1b[2;1HNNNNNNNNNNNN"},
    };
    for (auto& c : cases) {
        Both b(xterm, 12, 6);
        // The common start leaves the cursor after "cdef", at row 3, column 7. The expected
        // motions count from there: three backspaces reach column 4 for the X.
        b.colors(7, 0), b.clear(), b.move(3, 3), b.write("cdef"), b.move(2, 2), b.write("nop");
        b.diff.cursor(false);
        c.before(b);
        b.render();
        c.after(b);
        EXPECT_EQ(b.render(), c.bytes) << c.what;
        EXPECT_TRUE(b.same()) << c.what;
    }
}

TEST(DiffScreen, TheLastCellNeverScrolls)
{
    // Each set of capabilities takes away one way of filling the last cell, down to no_insert,
    // which has none left; margins_off then adds the switch for automatic wrapping.
    TermCaps wraps_at_once = Caps("xterm-256color");
    wraps_at_once.pending_wrap = false;
    wraps_at_once.automargins_off.clear();
    TermCaps no_insert = wraps_at_once;
    no_insert.insert.clear();
    TermCaps margins_off = no_insert;
    margins_off.automargins_off = "\x1b[?7l";
    margins_off.automargins_on = "\x1b[?7h";
    // Where the terminal wraps at once, the cell left of the last one is
    // written with it: a blank inserted before it pushes it into place.
    struct Case {
        // The reference may be bound to the temporary that Caps returns: in a braced aggregate the
        // temporary lives as long as the array.
        const TermCaps& caps;
        std::string bytes;
        const char* last;
    } cases[] = {
        {Caps("xterm-256color"), "\x1b[4;10Hz", "z"},
        {wraps_at_once, "\x1b[4;9Hz\b\x1b[1@ ", "z"},
        {no_insert, "", " "},
        {margins_off, "\x1b[4;10H\x1b[?7lz\x1b[?7h", "z"},
    };
    for (auto& c : cases) {
        DiffScreen screen(c.caps, 10, 4);
        Emulator emulator(10, 4);
        std::string out;
        screen.clear();
        screen.cursor(false);
        // The first render is for the clearing; its bytes are emptied from out so that the second
        // one is compared alone.
        screen.render(out);
        emulator.feed(out);
        out.clear();
        screen.move(4, 10);
        screen.write("z");
        screen.render(out);
        emulator.feed(out);
        // The emulator holds back the wrap whatever the capabilities say, so for terminals that
        // wrap at once it is the exact bytes that show the edge is respected.
        EXPECT_EQ(out, c.bytes);
        EXPECT_EQ(emulator.cells[3][9].ch, c.last);
        EXPECT_EQ(emulator.cells[3][8].ch, " ");
    }
}

// Random drawing, rendered now and then, through the emulator: the screen
// always equals the in-memory screen; and a fresh start from the same
// drawing shows the same as all the renders before it.
TEST(DiffScreen, RandomDrawingReachesTheScreenAsDrawn)
{
    // Without cs no scroll region can be set, and lines_only also lacks inserting and deleting
    // lines, so the same drawings go through different ways of scrolling.
    TermCaps no_region = Caps("xterm-256color");
    no_region.cs.clear();
    TermCaps lines_only = no_region;
    lines_only.al.clear(), lines_only.dl.clear();
    const TermCaps caps[] = {Caps("xterm-256color"), Caps("xterm"), no_region, lines_only};
    const char* const pieces[] = {"a", " ", "  ", "\xe2\x95\x91", "e\xcc\x81", "xyz", "\xe6\xbc\xa2",
                                  "\xf0\x9f\x98\x80" "b"};
    // A fixed seed repeats the same drawings on each run. The order in which a call's two random
    // arguments are drawn is the compiler's choice, so another compiler may give other drawings.
    std::mt19937 random(12);
    for (int round = 0; round < 400; ++round) {
        const TermCaps& c = caps[round % 4];
        int cols = 5 + random() % 30, rows = 3 + random() % 12;
        Both b(c, cols, rows);
        b.colors(7, 0);
        b.clear();
        std::vector<std::string> lines;
        // Each line is shorter than the row, and "new" fits in the least width of 5, so the
        // padding count further down cannot go below zero.
        for (int r = 0; r < rows; ++r) lines.push_back(std::string(random() % cols, 'a' + r));
        for (int step = 0; step < 60; ++step) {
            switch (random() % 8) {
            // One row and one column past the edge are included, so writing off the screen is
            // tried as well.
            case 0: b.move(1 + random() % (rows + 1), 1 + random() % (cols + 1)); break;
            // Bright backgrounds are left out where the terminal has only eight colours: it would
            // show the plain colour, and the comparison with the memory screen would fail.
            case 1: b.colors(random() % 16, random() % (c.many_colors ? 16 : 8)); break;
            case 2:
            case 3: b.write(pieces[random() % 8]); break;
            case 4:
                if (b.memory.row < rows) b.newline();
                break;
            case 5: {  // a page moved by a line, as the reader draws it
                int shift = random() % 2 ? 1 : -1;
                if (shift > 0) lines.erase(lines.begin()), lines.push_back("new");
                else lines.pop_back(), lines.insert(lines.begin(), "new");
                // The whole page is drawn again in its new place; finding out that it only moved
                // is left to the render.
                for (int r = 0; r < rows; ++r) {
                    b.move(r + 1, 1);
                    b.write(lines[r] + std::string(cols - lines[r].size(), ' '));
                }
                break;
            }
            case 6: b.render(); break;
            case 7:
                if (random() % 10 == 0) b.clear();
                break;
            }
        }
        // Takes in the steps since the last random render, so the comparison covers the complete
        // drawing.
        b.render();
        ASSERT_TRUE(b.same()) << "round " << round;

        Emulator fresh(cols, rows);
        std::string all;
        // After forget the render may not count on anything already shown, so its bytes alone must
        // build the screen on an untouched emulator.
        b.diff.forget();
        b.diff.render(all);
        fresh.feed(all);
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < cols; ++x)
                ASSERT_EQ(fresh.cells[r][x].ch, b.emulator.cells[r][x].ch) << round;
    }
}

TEST(DiffScreen, WideCharactersNeverLeaveHalves)
{
    TermCaps xterm = Caps("xterm-256color");
    const char* const pieces[] = {"\xe6\xbc\xa2", "a", "\xf0\x9f\x98\x80", " ", "bc"};
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        // The small screen, 4 to 15 columns by 2 to 5 rows, makes wide characters often meet each
        // other and the right edge.
        int cols = 4 + random() % 12, rows = 2 + random() % 4;
        DiffScreen screen(xterm, cols, rows);
        Emulator emulator(cols, rows);
        std::string out;
        screen.clear();
        for (int step = 0; step < 40; ++step) {
            screen.move(1 + random() % rows, 1 + random() % cols);
            screen.colors(random() % 16, random() % 16);
            screen.write(pieces[random() % 5]);
            // The renders of a round gather in one string, which the emulator reads in one go
            // after the last of them.
            if (random() % 4 == 0) screen.render(out);
        }
        screen.render(out);
        emulator.feed(out);
        Emulator fresh(cols, rows);
        std::string all;
        screen.forget();
        screen.render(all);
        fresh.feed(all);
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < cols; ++x) {
                const auto& e = emulator.cells[r][x];
                ASSERT_EQ(e.ch, fresh.cells[r][x].ch) << round << " " << r << " " << x;
                ASSERT_EQ(std::make_pair(e.fg, e.bg),
                          std::make_pair(fresh.cells[r][x].fg, fresh.cells[r][x].bg));
                // A right half must have a left half with text beside it, so it can never stand in
                // the first column.
                if (e.ch.empty()) {
                    ASSERT_GT(x, 0);
                    ASSERT_FALSE(emulator.cells[r][x - 1].ch.empty());
                }
            }
    }
}

}  // namespace

// A selection bar, a page line, a label, a status line and a field: each
// change of attributes is one sequence; without colours the bar and the
// status line are reverse video, the page is not, the field is underlined.
TEST(DiffScreen, AttributesChangeInOneSequence)
{
    // The five colour pairs stand for the parts named above, in that order. Leaving bold takes a
    // 0, which also clears the colours, so the sequence for b names 37 and 44 again. With eight
    // colours the field's background 12 is sent as plain 41.
    struct Case {
        const char* term;
        std::string bytes;
    } cases[] = {
        {"xterm", "\r\n\x1b[1;37;42ma\x1b[0;37;44mb\x1b[1;30;41mc\x1b[0;30;46md\x1b[1;37;41me"},
        {"vt100", "\x1b[2;1H\x1b[1;7ma\x1b[0mb\x1b[1;7mc\x1b[0;7md\x1b[1;4me"},
    };
    for (auto& c : cases) {
        DiffScreen screen(Caps(c.term), 10, 4);
        std::string out;
        screen.colors(7, 1);
        screen.clear();
        screen.cursor(false);
        screen.render(out);
        // The page's colours are already in force after the first render, so what follows holds
        // only the changes away from them.
        out.clear();
        screen.move(2, 1);
        screen.colors(15, 2), screen.write("a");
        screen.colors(7, 1), screen.write("b");
        screen.colors(8, 4), screen.write("c");
        screen.colors(0, 3), screen.write("d");
        screen.colors(15, 12), screen.write("e");
        screen.render(out);
        EXPECT_EQ(out, c.bytes) << c.term;
    }
}
