/*
 * Plays a terminal in memory: drawing fills a grid that text() reads back, and scripted keys
 * arrive on a clock moved by waits and pauses. wait() puts a key into pending, and key() hands it
 * over and empties it.
 */
#include "screen/memory_screen.h"

MemoryScreen::MemoryScreen(int cols, int rows) : cols(cols), rows(rows), cells(cols * rows) {}

void MemoryScreen::size(int& c, int& r)
{
    c = cols;
    r = rows;
}

void MemoryScreen::move(int r, int c)
{
    // 0 keeps the current row or column; a target off the grid changes neither.
    if (r == 0) r = row;
    if (c == 0) c = col;
    if (r < 1 || r > rows || c < 1 || c > cols) return;
    row = r;
    col = c;
}

void MemoryScreen::cursor(bool v) { visible = v; }

void MemoryScreen::colors(int f, int b)
{
    fg = f;
    bg = b;
}

void MemoryScreen::write(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        size_t n = CellBytes(text, i);
        if (col > cols) {  // a terminal with automatic margins wraps here
            ++spills;
            col = 1;
            ++row;
        }
        // Below the last row nothing is stored and col stays: "abcde" from the start of a 3 by 1
        // grid counts three spills, the wrap, d and e.
        if (row > rows) {
            ++spills;
        } else {
            cells[(row - 1) * cols + (col - 1)] = {std::string(text.substr(i, n)), fg, bg};
            ++col;
        }
        i += n;
    }
}

void MemoryScreen::newline()
{
    col = 1;
    if (row < rows) ++row;
}

void MemoryScreen::clear()
{
    for (auto& cell : cells) cell = {" ", fg, bg};
    row = col = 1;
}

std::string MemoryScreen::key()
{
    std::string k;
    k.swap(pending);
    return k;
}

bool MemoryScreen::wait(int ms)
{
    // A key not yet fetched uses up no further script entry and no time.
    if (!pending.empty()) return true;
    if (!script.empty()) {
        clock += script.front().after_ms / 1000.0;
        pending = script.front().key;
        script.pop_front();
        return true;
    }
    // With no keys left, an endless wait could never finish.
    if (ms < 0) throw OutOfKeys();
    clock += ms / 1000.0;
    return false;
}

void MemoryScreen::pause(int ms) { clock += ms / 1000.0; }

double MemoryScreen::now() { return clock; }

std::string MemoryScreen::text(int r, int c, int n) const
{
    if (n < 0) n = cols - c + 1;
    std::string s;
    for (int k = c; k < c + n && k <= cols; ++k) s += at(r, k).ch;
    return s;
}
