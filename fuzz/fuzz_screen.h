// What the fuzz targets share: an in-memory screen that stops the run as
// soon as a write would hand the terminal anything but printable, well-formed
// UTF-8 without bidi controls, and the start-up the drawing procedures expect.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/frame.h"
#include "term/memory_screen.h"

// The bytes of the UTF-8 character text begins with, 0 when it is broken, a
// C1 control or a bidi control: what the terminal would take for more than
// one cell, obey, or let reorder what it shows.
inline size_t WellFormed(std::string_view text)
{
    unsigned char c = text[0];
    if (c < 0x80) return 1;
    size_t n = (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 0;
    if (n == 0 || text.size() < n) return 0;
    uint32_t code = c & (0x7f >> n);
    for (size_t k = 1; k < n; ++k) {
        if (((unsigned char)text[k] & 0xc0) != 0x80) return 0;
        code = code << 6 | ((unsigned char)text[k] & 0x3f);
    }
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = code >= least[n] && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    bool bidi = (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069) ||
                code == 0x200e || code == 0x200f || code == 0x061c;
    return valid && !(code >= 0x80 && code <= 0x9f) && !bidi ? n : 0;
}

class CheckingScreen : public MemoryScreen {
public:
    using MemoryScreen::MemoryScreen;

    void write(std::string_view text) override
    {
        for (size_t i = 0; i < text.size();) {
            size_t n = WellFormed(text.substr(i));
            unsigned char c = text[i];
            if (n == 0 || (c < 32 && c != '\t') || c == 127) {
                std::fprintf(stderr, "byte %d at %zu reached the terminal\n", c, i);
                std::abort();
            }
            i += n;
        }
        written.append(text);
        MemoryScreen::write(text);
    }
    void newline() override
    {
        written += '\n';
        MemoryScreen::newline();
    }

    std::string written;  // every write, a line feed for every newline
};

// A cols x rows screen made the program's terminal, its size and theme taken.
inline CheckingScreen& UseFuzzScreen(int cols, int rows)
{
    static CheckingScreen* screen = nullptr;
    delete screen;
    screen = new CheckingScreen(cols, rows);
    Term = screen;
    UpdateScreenSize();
    return *screen;
}

inline void Require(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}
