// How text is laid out in screen cells: the one measure of display width,
// from Unicode's own tables, so no locale or terminal setting of the user
// changes what is drawn.
#pragma once
#include <cstddef>
#include <string_view>

// One place on screen: the bytes of a character and the zero-width
// characters after it (combining marks, joiners), and the cells they take.
struct CellSpan {
    size_t bytes;
    int width;  // 2 for East Asian wide and emoji, 0 for a lone zero-width character
};

// The span that starts at byte i (< text.size()). A byte that starts no
// well-formed UTF-8 character is a span of its own, one cell wide.
CellSpan NextCell(std::string_view text, size_t i);
// The cells text takes.
int TextWidth(std::string_view text);
