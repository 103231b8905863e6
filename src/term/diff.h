// The real terminal's screen as two grids of cells: what the terminal shows
// and what was drawn since. Drawing changes only the drawn grid; render
// turns the difference into the fewest bytes it can find (cursor motion,
// colour changes only where needed, a scroll of a region for a page moved
// by one line), so drawing code can redraw everything and stay cheap.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "term/termcaps.h"

class DiffScreen {
public:
    // clipped: the window is larger and shows the grid at its top left.
    DiffScreen(const TermCaps& caps, int cols, int rows, bool clipped = false);

    // A new size: what was drawn keeps its place where it still fits, and
    // the next render sends everything.
    void resize(int cols, int rows, bool clipped = false);
    // The terminal no longer shows what was sent (after a stop, for one):
    // the next render clears it and sends everything.
    void forget();

    // Drawing, 1-based; a position off the screen moves nothing.
    void move(int row, int col);
    void colors(int fg, int bg);
    void cursor(bool visible);
    // Printable text: each character takes the cells its width gives,
    // tabs move on to the next stop of eight; nothing scrolls the screen.
    void write(std::string_view text);
    void newline();
    void clear();

    // Appends the bytes that make the terminal show what was drawn. The
    // cursor is then put where drawing left it, when it is shown or
    // place_cursor asks for it.
    void render(std::string& out, bool place_cursor = false);
    // A hidden cursor the terminal cannot hide is put out of the way, at the
    // first cell of the last row.
    void park(std::string& out);
    // The characters drawn on a row, without its trailing blanks.
    std::string text(int row) const;

private:
    struct Cell {
        std::string ch = " ";
        int8_t fg = 7, bg = 0;
        int8_t width = 1;  // 2: a wide character, 0: the right half of one
        bool operator==(const Cell&) const = default;
    };
    static Cell Unknown() { return {" ", -1, -1, 1}; }

    static size_t Index(int r, int c, int width) { return size_t(r - 1) * width + (c - 1); }
    Cell& drawnAt(int r, int c) { return drawn[Index(r, c, cols)]; }
    Cell& shownAt(int r, int c) { return shown[Index(r, c, cols)]; }
    void put(int col, const Cell& cell);
    bool unsendable(int row, int col, int width) const;

    void startOver(std::string& out);
    void clearIfCheaper(std::string& out);
    int rowDifference(int drawn_row, int shown_row);
    void scrollIfCheaper(std::string& out);
    void scrollRegion(std::string& out, int top, int bottom, bool up);
    void sendRow(std::string& out, int row);
    void sendCell(std::string& out, int row, int col);
    void sendLastByInsert(std::string& out);
    int eraseBlanks(std::string& out, int row, int col);
    void breakWide(int row, int first, int last);
    void moveTo(std::string& out, int row, int col);
    bool horizontal(int row, int from, int to, std::string& motion);
    void setColors(std::string& out, int fg, int bg);
    void sendAttributes(std::string& out, const std::vector<std::string>& changes, bool reset);
    void setCursor(std::string& out, bool visible);

    TermCaps caps;
    int cols, rows;
    bool clipped;
    std::vector<Cell> drawn, shown;
    bool known = false;  // shown holds what the terminal shows
    // The pen drawing goes on with: where, in what colours, cursor shown.
    struct DrawingPen {
        int row = 1, col = 1, fg = 7, bg = 0;
        bool visible = true;
    };
    // The pen of the terminal, as the bytes sent left it; 0 or -1: not known.
    struct TerminalPen {
        int row = 0, col = 0, fg = -1, bg = -1, visible = -1;
        bool bold = false, reverse = false, underline = false;
    };
    DrawingPen pen;
    TerminalPen term;
    bool changed = true, cleared = false;  // since the last render
    int clear_fg = 7, clear_bg = 0;
};
