/*
 * Splits UTF-8 text into the pieces that share a place on screen and counts their cells. NextCell
 * decodes one character, then takes in the zero-width ones behind it; TextWidth adds up such spans
 * from byte 0. A malformed byte still counts as one, so the walk moves forward.
 */
#include "screen/cells.h"

#include <utf8proc.h>

// The length of the well-formed UTF-8 character at i and its code point;
// 0 when none starts there.
static size_t CharacterLength(std::string_view text, size_t i, int32_t& code)
{
    unsigned char c = text[i];
    size_t n = c >= 0xc2 && c <= 0xdf   ? 2
               : c >= 0xe0 && c <= 0xef ? 3
               : c >= 0xf0 && c <= 0xf4 ? 4
                                        : 0;
    if (n == 0 || i + n > text.size()) return 0;
    unsigned char second = text[i + 1];
    // The second byte's range shuts out overlong forms, surrogates and values above U+10FFFF: e0
    // 80 80 gives 0.
    unsigned char low = c == 0xe0 ? 0xa0 : c == 0xf0 ? 0x90 : 0x80;
    unsigned char high = c == 0xed ? 0x9f : c == 0xf4 ? 0x8f : 0xbf;
    if (second < low || second > high) return 0;
    // The mask keeps the lead byte's payload: e2 82 ac starts as 2, then becomes 0x82 and 0x20ac.
    code = c & (0x7f >> n);
    for (size_t k = 1; k < n; ++k) {
        unsigned char next = text[i + k];
        if ((next & 0xc0) != 0x80) return 0;
        code = code << 6 | (next & 0x3f);
    }
    return n;
}

CellSpan NextCell(std::string_view text, size_t i)
{
    unsigned char c = text[i];
    CellSpan span{1, 1};
    int32_t code = 0;
    if (c >= 0x80) {
        size_t n = CharacterLength(text, i, code);
        if (n == 0) return span;
        span = {n, utf8proc_charwidth(code)};
    }
    for (size_t j = i + span.bytes; j < text.size() && (unsigned char)text[j] >= 0x80;) {
        size_t m = CharacterLength(text, j, code);
        if (m == 0 || utf8proc_charwidth(code) != 0) break;
        span.bytes += m;
        j += m;
    }
    return span;
}

int TextWidth(std::string_view text)
{
    int width = 0;
    for (size_t i = 0; i < text.size();) {
        CellSpan span = NextCell(text, i);
        width += span.width;
        i += span.bytes;
    }
    return width;
}
