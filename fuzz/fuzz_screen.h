// What the fuzz targets share: an in-memory screen that stops the run as
// soon as a write would hand the terminal anything but printable bytes, and
// the start-up the drawing procedures expect.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "screen/frame.h"
#include "screen/memory_screen.h"

class CheckingScreen : public MemoryScreen {
public:
    using MemoryScreen::MemoryScreen;

    void write(std::string_view text) override
    {
        for (size_t i = 0; i < text.size(); ++i) {
            unsigned char c = text[i];
            bool c1 = c == 0xc2 && i + 1 < text.size() && (unsigned char)text[i + 1] >= 0x80 &&
                      (unsigned char)text[i + 1] <= 0x9f;
            if ((c < 32 && c != '\t') || c == 127 || c1) {
                std::fprintf(stderr, "control byte %d reached the terminal\n", c);
                std::abort();
            }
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
    InitTheme();
    return *screen;
}

inline void Require(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}
