#include "view/skim.h"

#if defined(__SSE2__)
#include <emmintrin.h>

static uint64_t Mask16(__m128i bytes, int at) { return uint64_t(uint16_t(_mm_movemask_epi8(bytes))) << at; }

// Bytes below 32, with tabs or without.
static uint64_t LowAt(const char* block, bool tabs)
{
    const __m128i tab = _mm_set1_epi8('\t'), high = _mm_set1_epi8(char(0xe0)), zero = _mm_setzero_si128();
    uint64_t low = 0;
    for (int at = 0; at < 64; at += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at));
        __m128i below = _mm_cmpeq_epi8(_mm_and_si128(v, high), zero);
        if (!tabs) below = _mm_andnot_si128(_mm_cmpeq_epi8(v, tab), below);
        low |= Mask16(below, at);
    }
    return low;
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
#endif

size_t FindLow(std::string_view text, size_t pos, bool tabs)
{
    for (; pos + 64 <= text.size(); pos += 64) {
        uint64_t low = LowAt(text.data() + pos, tabs);
        if (low) return pos + __builtin_ctzll(low);
    }
    while (pos < text.size() && ((unsigned char)text[pos] >= 32 || (!tabs && text[pos] == '\t')))
        ++pos;
    return pos;
}
