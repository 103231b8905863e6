/*
 * Finds bytes of interest in text by turning blocks of it into bit masks, where the lowest set bit
 * is the first match, and builds a search for control bytes and a word wrapper on them. With SSE2
 * a block is compared 16 bytes at a time, else byte by byte; both branches must set the same bits,
 * as the code after them is shared. The wrapper looks at one window of bytes for each row and
 * gives up at the first byte it can't count as one cell, handing back the rows cut until then.
 */
#include "view/skim.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>

// The cast to 16 bits and then to 64 comes before the shift, as at goes up to 48, past the width
// of an int.
static uint64_t Mask16(__m128i bytes, int at) { return uint64_t(uint16_t(_mm_movemask_epi8(bytes))) << at; }

// Bytes below 32, with tabs or without.
static uint64_t LowAt(const char* block, bool tabs)
{
    const __m128i tab = _mm_set1_epi8('\t'), high = _mm_set1_epi8(char(0xe0)), zero = _mm_setzero_si128();
    uint64_t low = 0;
    for (int at = 0; at < 64; at += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at));
        // A byte is below 32 just when its top three bits are clear, so one mask and compare with
        // zero finds them.
        __m128i below = _mm_cmpeq_epi8(_mm_and_si128(v, high), zero);
        if (!tabs) below = _mm_andnot_si128(_mm_cmpeq_epi8(v, tab), below);
        low |= Mask16(below, at);
    }
    return low;
}

// Of 16 bytes, those that are no ASCII shown (below 32 or above 127), and
// the spaces.
static void OddAndSpaces(const char* p, uint32_t& odd, uint32_t& spaces)
{
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // The compare is signed: bytes from 128 up count as negative, so they are caught together with
    // those below 32.
    odd = uint32_t(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(32))));
    spaces = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
}

ByteMasks MasksAt(const char* block)
{
    ByteMasks m{0, 0, 0, 0, 0};
    const __m128i lf = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t'), cr = _mm_set1_epi8('\r');
    const __m128i info = _mm_set1_epi8('i'), error = _mm_set1_epi8('3');
    const __m128i high = _mm_set1_epi8(char(0xe0)), zero = _mm_setzero_si128();
    for (int at = 0; at < 64; at += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at));
        m.lf |= Mask16(_mm_cmpeq_epi8(v, lf), at);
        m.tab |= Mask16(_mm_cmpeq_epi8(v, tab), at);
        m.cr |= Mask16(_mm_cmpeq_epi8(v, cr), at);
        m.low |= Mask16(_mm_cmpeq_epi8(_mm_and_si128(v, high), zero), at);
        m.info |= Mask16(_mm_or_si128(_mm_cmpeq_epi8(v, info), _mm_cmpeq_epi8(v, error)), at);
    }
    return m;
}
#else
ByteMasks MasksAt(const char* block)
{
    ByteMasks m{0, 0, 0, 0, 0};
    for (int i = 0; i < 64; ++i) {
        unsigned char c = block[i];
        uint64_t bit = uint64_t(1) << i;
        if (c == '\n') m.lf |= bit;
        if (c == '\t') m.tab |= bit;
        if (c == '\r') m.cr |= bit;
        if (c < 32) m.low |= bit;
        if (c == 'i' || c == '3') m.info |= bit;
    }
    return m;
}

static uint64_t LowAt(const char* block, bool tabs)
{
    ByteMasks m = MasksAt(block);
    return tabs ? m.low : m.low & ~m.tab;
}

static void OddAndSpaces(const char* p, uint32_t& odd, uint32_t& spaces)
{
    odd = spaces = 0;
    for (int i = 0; i < 16; ++i) {
        unsigned char c = p[i];
        odd |= uint32_t(c < 32 || c > 127) << i;
        spaces |= uint32_t(c == ' ') << i;
    }
}
#endif

size_t FindLow(std::string_view text, size_t pos, bool tabs)
{
    for (; pos + 64 <= text.size(); pos += 64) {
        uint64_t low = LowAt(text.data() + pos, tabs);
        if (low) return pos + __builtin_ctzll(low);
    }
    // Fewer than 64 bytes are left here, so a block load would run past the text. The cast keeps
    // bytes from 128 up from comparing as negative where char is signed.
    while (pos < text.size() && ((unsigned char)text[pos] >= 32 || (!tabs && text[pos] == '\t')))
        ++pos;
    return pos;
}

namespace {

// What the first width + 2 bytes from a row's start hold: the first byte
// that is no ASCII shown (odd), the last space of the first width + 1.
struct RowWindow {
    size_t odd, space;  // npos: none
};

RowWindow LookAtRow(const char* row, size_t width)
{
    RowWindow found{std::string_view::npos, std::string_view::npos};
    for (size_t at = 0; at < width + 2; at += 16) {
        uint32_t odd, spaces;
        OddAndSpaces(row + at, odd, spaces);
        // The last load may reach past the window; for width 80 the window is 82 bytes, and of the
        // load at 80 just two bits stay.
        if (at + 16 > width + 2) odd &= (uint32_t(1) << (width + 2 - at)) - 1;
        if (odd) {
            found.odd = at + __builtin_ctz(odd);
            // Spaces past the odd byte belong to the next line or to text not judged here.
            spaces &= (uint32_t(1) << __builtin_ctz(odd)) - 1;
        }
        if (at + 16 > width + 1) spaces &= (uint32_t(1) << std::min<size_t>(16, width + 1 - at)) - 1;
        // The highest set bit is the last space; a later block's find replaces an earlier one's.
        if (spaces) found.space = at + 31 - __builtin_clz(spaces);
        if (odd) break;
    }
    return found;
}

}  // namespace

WrappedRows WrapAsciiRows(std::string_view text, size_t pos, size_t width, long long rows)
{
    WrappedRows run{0, pos, false};
    // The window's 16-byte loads stay within the text.
    size_t reach = (width + 2 + 15) / 16 * 16;
    while (run.rows < rows && run.next + reach <= text.size()) {
        RowWindow row = LookAtRow(text.data() + run.next, width);
        size_t start = run.next;
        if (row.odd != text.npos) {
            // The row is not counted, so next stays at its start for the caller to lay out another
            // way.
            if (text[start + row.odd] != '\n') return run;
            if (row.odd <= width) {  // the rest of the line fits
                run = {run.rows + 1, start + row.odd + 1, true};
                return run;
            }
        }
        size_t next = row.space != text.npos ? start + row.space + 1 : start + width;
        // A row that takes the line's last byte passes its line feed too.
        bool ended = row.odd != text.npos && next == start + row.odd;
        run = {run.rows + 1, next + ended, ended};
        if (ended) return run;
    }
    return run;
}
