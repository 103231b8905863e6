/*
 * Keeps a screen as a grid of cells in memory and plays a script of keys against a clock that
 * moves only when told to. Drawing calls change the grid at once. wait takes the next scripted key
 * and advances the clock without sleeping, and key then hands that key out. A pipe stays readable
 * while input remains, for callers that poll descriptors.
 */
#include "term/memory_screen.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/clock.h"

// Read through the program's clock by the connection's threads too.
static std::atomic<MemoryScreen*> Clocked{nullptr};

MemoryScreen::MemoryScreen(int c, int r) : cols(c), rows(r), cells(c * r)
{
    Clocked = this;
    // The lambda captures nothing and reads through Clocked, so Clocked must be set first.
    UseClock([] { return Clocked.load()->clock.load(); });
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) wake[0] = wake[1] = -1;
}

MemoryScreen::~MemoryScreen()
{
    for (int fd : wake)
        if (fd >= 0) close(fd);
    // A screen made later may have taken over the clock, which is then left to it.
    if (Clocked != this) return;
    UseClock(nullptr);
    Clocked = nullptr;
}

void MemoryScreen::size(int& c, int& r)
{
    c = cols;
    r = rows;
}

void MemoryScreen::move(int r, int c)
{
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

// As a terminal does: a wide character takes two cells, the second holding
// "", and a character written over either half of one erases the other half.
void MemoryScreen::put(std::string ch, int width)
{
    Cell* cell = &cells[(row - 1) * cols + (col - 1)];
    for (int k = 0; k < width; ++k) {
        if (cell[k].ch.empty() && col + k > 1) cell[k - 1].ch = " ";
        // The bound keeps the look ahead inside this row: the cell after the last column belongs
        // to the next one.
        if (col + k < cols && cell[k + 1].ch.empty()) cell[k + 1].ch = " ";
    }
    cell[0] = {std::move(ch), fg, bg};
    if (width == 2) cell[1] = {"", fg, bg};
}

void MemoryScreen::write(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        CellSpan span = NextCell(text, i);
        std::string ch(text.substr(i, span.bytes));
        i += span.bytes;
        if (span.width == 0) {  // joins the character before it
            if (col > 1 && row <= rows) cells[(row - 1) * cols + (col - 2)].ch += ch;
            continue;
        }
        // With 80 columns a wide character at column 80 would end at 81, so it wraps. In the last
        // row such a character counts as two spills, one for the wrap and one for being dropped.
        if (col + span.width - 1 > cols) {  // a terminal with automatic margins wraps here
            ++spills;
            col = 1;
            ++row;
        }
        if (row > rows) {
            ++spills;
        } else {
            put(std::move(ch), span.width);
            col += span.width;
        }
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
    if (k.empty() && !arrived.empty()) {
        k = std::move(arrived.front());
        arrived.pop_front();
    }
    markDue();
    return k;
}

std::vector<int> MemoryScreen::wakers()
{
    markDue();
    if (wake[0] < 0) return {};
    return {wake[0]};
}

void MemoryScreen::markDue()
{
    if (wake[0] < 0) return;
    char drained[16];
    // Emptied first, so at most one byte is left however often this runs; the read end does not
    // block, which ends the loop.
    while (::read(wake[0], drained, sizeof drained) > 0) {}
    if (!script.empty() || !pending.empty() || !arrived.empty()) (void)!::write(wake[1], "", 1);
}

bool MemoryScreen::wait(int ms)
{
    if (!pending.empty() || !arrived.empty()) return true;
    if (!script.empty()) {
        ScriptedKey next = script.front();
        script.pop_front();
        clock += next.after_ms / 1000.0;
        pending = next.key;
        // Keys that come with the previous one add no time of their own.
        while (!script.empty() && script.front().with_previous) {
            arrived.push_back(script.front().key);
            script.pop_front();
        }
        if (next.cols > 0) {
            cols = next.cols, rows = next.rows;
            cells.assign(cols * rows, Cell{});
            row = col = 1;
        }
        return true;
    }
    // With the script used up, an endless wait could never return.
    if (ms < 0) throw OutOfKeys();
    clock += ms / 1000.0;
    return false;
}

void MemoryScreen::pause(int ms) { clock += ms / 1000.0; }

std::string MemoryScreen::text(int r, int c, int n) const
{
    if (n < 0) n = cols - c + 1;
    std::string s;
    for (int k = c; k < c + n && k <= cols; ++k) s += at(r, k).ch;
    return s;
}
