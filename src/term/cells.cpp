#include "term/cells.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "term/width_table.h"

// The bytes of the UTF-8 character at i and its code point; 0 when none
// starts there. cut_short tells a sequence well-formed as far as text goes.
[[gnu::always_inline]] static inline size_t Decode(std::string_view text, size_t i, int32_t& code,
                                                  bool& cut_short)
{
    cut_short = false;
    unsigned char c = text[i];
    size_t n = c >= 0xc2 && c <= 0xdf   ? 2
               : c >= 0xe0 && c <= 0xef ? 3
               : c >= 0xf0 && c <= 0xf4 ? 4
                                        : 0;
    if (n == 0) return 0;
    unsigned char low = c == 0xe0 ? 0xa0 : c == 0xf0 ? 0x90 : 0x80;
    unsigned char high = c == 0xed ? 0x9f : c == 0xf4 ? 0x8f : 0xbf;
    code = c & (0x7f >> n);
    for (size_t k = 1; k < n; ++k) {
        if (i + k >= text.size()) {
            cut_short = true;
            return 0;
        }
        unsigned char next = text[i + k];
        if (k == 1 ? next < low || next > high : (next & 0xc0) != 0x80) return 0;
        code = code << 6 | (next & 0x3f);
    }
    return n;
}

size_t CharacterLength(std::string_view text, size_t i)
{
    int32_t code;
    bool cut_short;
    return Decode(text, i, code, cut_short);
}

bool IsCutShortCharacter(std::string_view text)
{
    int32_t code;
    bool cut_short;
    Decode(text, 0, code, cut_short);
    return cut_short;
}

// The blocks of default-ignorable code points that hold unassigned ones:
// a later Unicode may give them meaning, and a terminal that knows it would
// draw them as nothing or reorder what follows.
static bool IsReservedIgnorable(int32_t code)
{
    return (code >= 0x2060 && code <= 0x206f) || (code >= 0xfff0 && code <= 0xfff8) ||
           (code >= 0xe0000 && code <= 0xe0fff);
}

// C1 control codes, format characters but the two joiners that shape
// scripts and emoji, line and paragraph separators, and the default-ignorable
// characters that are no combining mark (the Hangul fillers, which draw
// blank), the unassigned ones included.
static bool IsMarked(int32_t code)
{
    const utf8proc_property_t* p = utf8proc_get_property(code);
    switch (p->category) {
    case UTF8PROC_CATEGORY_CN:
        return IsReservedIgnorable(code);
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
        return true;
    case UTF8PROC_CATEGORY_CF:
        return code != 0x200c && code != 0x200d;
    case UTF8PROC_CATEGORY_MN:
        return false;
    default:
        return p->ignorable;
    }
}

// The cells the C library gives a code point, -1 where it gives none.
static int LibraryWidth(int32_t code)
{
    auto after = std::upper_bound(std::begin(WidthRuns), std::end(WidthRuns), char32_t(code),
                                  [](char32_t c, const WidthRun& run) { return c < run.first; });
    if (after == std::begin(WidthRuns) || (after - 1)->last < char32_t(code)) return 1;
    return (after - 1)->width;
}

// The cells of one character, as the C library counts them; a character
// it does not know yet takes what Unicode's newer tables give it.
static int CharWidth(int32_t code)
{
    int width = LibraryWidth(code);
    return width >= 0 ? width : utf8proc_charwidth(code);
}

// An emoji presentation selector makes its character an emoji, which some
// terminals draw two cells wide: it is given both.
static int PresentedWidth(std::string_view span, int width)
{
    return width == 1 && span.find("\xef\xb8\x8f") != span.npos ? 2 : width;
}

// The bytes from j on that repeat the m bytes before j, in whole repeats:
// a run of one mark, however long, is compared, not decoded.
static size_t Repeats(std::string_view text, size_t j, size_t m)
{
    size_t from = j;
    size_t chunk = m << 12;
    while (j + chunk <= text.size() && std::memcmp(&text[j], &text[j - m], chunk) == 0) j += chunk;
    while (j + m <= text.size() && std::memcmp(&text[j], &text[j - m], m) == 0) j += m;
    return j - from;
}

// The cells of each character of the first plane that is shown as itself
// and has width, 0 for the others: such a character followed by another
// or by ASCII is a span of its own, found by a look in this table.
static const uint8_t* PlainWidths()
{
    static const std::unique_ptr<uint8_t[]> widths = [] {
        auto table = std::make_unique<uint8_t[]>(0x10000);
        for (int32_t code = 0x20; code < 0x10000; ++code) {
            int width = CharWidth(code);
            table[code] = width > 0 && !IsMarked(code) ? width : 0;
        }
        return table;
    }();
    return widths.get();
}

// Whether the character at j, if any, is sure to take none of the span
// before it: ASCII or a character of width.
static bool StartsSpan(std::string_view text, size_t j, const uint8_t* plain)
{
    if (j == text.size() || (unsigned char)text[j] < 0x80) return true;
    int32_t code = 0;
    bool cut_short;
    return Decode(text, j, code, cut_short) != 0 && code < 0x10000 && plain[code] != 0;
}

CellSpan NextCell(std::string_view text, size_t i)
{
    unsigned char c = text[i];
    CellSpan span{1, 1, c < 32 || c == 127};
    int32_t code = 0;
    bool cut_short;
    const uint8_t* plain = PlainWidths();
    if (c >= 0x80) {
        size_t n = Decode(text, i, code, cut_short);
        if (n == 0) return {1, 1, true};
        if (code < 0x10000 && plain[code] != 0 && StartsSpan(text, i + n, plain))
            return {n, plain[code], false};
        if (IsMarked(code)) return {n, int(n), true};
        span = {n, CharWidth(code), false};
    }
    if (span.marked || StartsSpan(text, i + span.bytes, plain)) return span;
    for (size_t j = i + span.bytes, m = 0; j < text.size() && (unsigned char)text[j] >= 0x80;) {
        if (m > 0) {  // the same character again needs no second look
            size_t again = Repeats(text, j, m);
            span.bytes += again;
            j += again;
            if (j == text.size() || (unsigned char)text[j] < 0x80) break;
        }
        m = Decode(text, j, code, cut_short);
        if (m == 0 || CharWidth(code) != 0 || IsMarked(code)) break;
        span.bytes += m;
        j += m;
    }
    span.width = PresentedWidth(text.substr(i, span.bytes), span.width);
    return span;
}

size_t PlainPrefix(std::string_view text, int cells, int& used)
{
    const uint8_t* plain = PlainWidths();
    size_t i = 0, last_bytes = 0;
    int last_width = 0;  // of the character before i
    for (used = 0; i < text.size();) {
        unsigned char c = text[i];
        size_t bytes = 1;
        int width = 1;
        if (c >= 0x80) {
            unsigned char b1 = i + 1 < text.size() ? text[i + 1] : 0;
            if (c >= 0xc2 && c <= 0xdf && (b1 & 0xc0) == 0x80) {  // two bytes: Latin to Arabic
                bytes = 2;
                width = plain[(c & 0x1f) << 6 | (b1 & 0x3f)];
            } else {
                int32_t code = 0;
                bool cut_short;
                bytes = Decode(text, i, code, cut_short);
                width = bytes != 0 && code < 0x10000 ? plain[code] : 0;
            }
        } else if (c < 32 || c == 127) {
            return i;
        }
        // What follows a character may join it: the one before this is
        // measured again where it goes on.
        if (width == 0) {
            used -= last_width;
            return i - last_bytes;
        }
        if (used + width > cells) return i;
        used += width;
        i += bytes;
        last_bytes = bytes;
        last_width = width;
    }
    return i;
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

bool IsAscii(std::string_view text)
{
    uint64_t high = 0;
    size_t i = 0;
    for (uint64_t eight; i + 8 <= text.size(); i += 8) {
        std::memcpy(&eight, text.data() + i, 8);
        high |= eight;
    }
    for (; i < text.size(); ++i) high |= (unsigned char)text[i];
    return (high & 0x8080808080808080) == 0;
}

size_t CellPrefix(std::string_view text, int cells)
{
    size_t i = 0;
    for (int used = 0; i < text.size();) {
        CellSpan span = NextCell(text, i);
        if (used + span.width > cells) break;
        used += span.width;
        i += span.bytes;
    }
    return i;
}

size_t CellSuffix(std::string_view text, int cells)
{
    size_t i = 0;
    for (int over = TextWidth(text) - cells; over > 0;) {
        CellSpan span = NextCell(text, i);
        over -= span.width;
        i += span.bytes;
    }
    return i;
}

std::string CutText(std::string_view text, int cells, std::string_view mark)
{
    if (TextWidth(text) <= cells) return std::string(text);
    int room = std::max(cells - TextWidth(mark), 0);
    std::string_view kept = text.substr(0, CellPrefix(text, room));
    return std::string(kept) + std::string(room - TextWidth(kept), ' ') + std::string(mark);
}

// Emoji (those wide since Unicode 9 above all), emoji presentation,
// everything beyond the first plane, code points not yet assigned and
// those the C library does not know: the tables terminals ship count these
// differently, or newer than they know.
bool WidthDisputed(std::string_view cell)
{
    for (size_t i = 0; i < cell.size();) {
        int32_t code = 0;
        bool cut_short;
        size_t n = Decode(cell, i, code, cut_short);
        if (n == 0) {  // ASCII: a keycap's digit, say
            ++i;
            continue;
        }
        const utf8proc_property_t* p = utf8proc_get_property(code);
        if (code >= 0x10000 || code == 0xfe0f || p->category == UTF8PROC_CATEGORY_CN ||
            LibraryWidth(code) < 0)
            return true;
        if (i == 0 && p->boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC &&
            CharWidth(code) == 2)
            return true;
        i += n;
    }
    return false;
}
