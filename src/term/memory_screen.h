// A terminal that draws into memory: a grid of cells with their colours, a
// cursor, a scripted keyboard and a clock that moves only when the program
// waits. Unit tests draw into it and read the cells back.
#pragma once
#include <atomic>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "term/terminal.h"

class MemoryScreen : public Terminal {
public:
    struct Cell {
        std::string ch = " ";  // one character, UTF-8; "" right of a wide one
        int fg = 7, bg = 0;
    };
    // A scripted key arrives when the program next waits for a key, after
    // the given milliseconds; pauses never deliver keys. A resize (cols
    // above 0) gives the screen its new size as its KeyResize arrives.
    struct ScriptedKey {
        std::string key;
        int after_ms = 0;
        bool with_previous = false;  // arrives in the same read as the key before
        int cols = 0, rows = 0;
    };
    // Thrown when the program waits without limit and no key is left.
    struct OutOfKeys : std::runtime_error {
        OutOfKeys() : std::runtime_error("no scripted key left") {}
    };

    // Its clock is the program's clock while it lives.
    MemoryScreen(int cols, int rows);
    ~MemoryScreen() override;

    void size(int& cols, int& rows) override;
    void move(int row, int col) override;
    void cursor(bool visible) override;
    void colors(int fg, int bg) override;
    void write(std::string_view text) override;
    void newline() override;
    void clear() override;
    std::string key() override;
    bool wait(int ms) override;
    // Readable while a key is scripted or pending, so a wait that sleeps on
    // other work asks for it.
    std::vector<int> wakers() override;
    void pause(int ms) override;
    void flush() override {}
    void repaint() override { ++repaints; }
    void restore() override { restored = true; }

    void type(const std::string& key, int after_ms = 0) { script.push_back({key, after_ms}); }
    // The window takes a new size, blank as a terminal leaves it.
    void typeResize(int c, int r) { script.push_back({KeyResize, 0, false, c, r}); }
    // Keys that arrive together, as an input method or a paste sends them.
    void typeTogether(const std::vector<std::string>& keys)
    {
        for (size_t i = 0; i < keys.size(); ++i) script.push_back({keys[i], 0, i > 0});
    }
    const Cell& at(int r, int c) const { return cells[(r - 1) * cols + (c - 1)]; }
    // The characters of columns col to col + n - 1 of a row, joined.
    std::string text(int row, int col = 1, int n = -1) const;

    int cols, rows;
    int row = 1, col = 1;
    bool visible = true;
    int fg = 7, bg = 0;
    bool restored = false;
    // Read by the connection's threads too, through the program's clock.
    std::atomic<double> clock = 1000.0;
    int spills = 0;  // characters written past the right edge or the last row
    int repaints = 0;
    std::deque<ScriptedKey> script;
    std::string pending;
    std::deque<std::string> arrived;  // the rest of the keys that came with pending

private:
    void put(std::string ch, int width);  // at the cursor, which stays
    void markDue();                      // the wake pipe readable iff a key is due

    int wake[2] = {-1, -1};

    std::vector<Cell> cells;
};
