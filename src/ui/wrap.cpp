#include "ui/wrap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "term/cells.h"

namespace {

// The bytes a character that begins with c takes at most.
size_t LeadLength(unsigned char c) { return c < 0xc0 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : c < 0xf8 ? 4 : 1; }

// NextCell, its answers kept for the pairs of characters met before: a span
// that takes nothing of the character after it depends on the two alone,
// so a text of a few scripts is measured at the speed of a table.
CellSpan MemoizedCell(std::string_view text, size_t i)
{
    struct Answer {
        uint64_t pair = 0;
        size_t length = 0, bytes = 0;
        int width = 0;
        bool marked = false;
    };
    static thread_local Answer answers[4096];
    size_t left = text.size() - i, first = std::min(LeadLength(text[i]), left);
    size_t length = first < left ? std::min(first + LeadLength(text[i + first]), left) : first;
    uint64_t pair = 0;
    if (left >= 8 && length < 8) {  // one load, the bytes past the pair cleared
        std::memcpy(&pair, text.data() + i, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        pair &= (uint64_t(1) << (8 * length)) - 1;
#else
        pair &= ~(~uint64_t(0) >> (8 * length));
#endif
    } else {
        std::memcpy(&pair, text.data() + i, length);
    }
    Answer& known = answers[((pair * 0x9e3779b97f4a7c15) >> 52 ^ length) & 4095];
    if (known.pair == pair && known.length == length) return {known.bytes, known.width, known.marked};
    CellSpan span = NextCell(text, i);
    if (span.bytes <= first) known = {pair, length, span.bytes, span.width, span.marked};
    return span;
}

// Where the spans that start in the first w + 1 cells end, and where the
// first that does not fit in w cells starts (npos: the whole text fits).
// Marks are cells of their own, a byte each, and wrap like other cells.
void LookAhead(std::string_view text, int w, size_t& end, size_t& cut)
{
    // ASCII takes a cell a byte, and a zero-width character after the last
    // byte looked at would be one of those looked at too.
    if (IsAscii(text.substr(0, size_t(w) + 2))) {
        end = std::min(text.size(), size_t(w) + 1);
        cut = text.size() > size_t(w) ? size_t(w) : text.npos;
        return;
    }
    cut = text.npos;
    end = 0;
    for (int cells = 0; end < text.size() && cells <= w;) {
        // An ASCII byte before another takes a cell, as IsAscii promises.
        bool ascii = (unsigned char)text[end] < 0x80 &&
                     (end + 1 == text.size() || (unsigned char)text[end + 1] < 0x80);
        CellSpan span = ascii ? CellSpan{1, 1, false} : MemoizedCell(text, end);
        if (span.marked) span = {1, 1, true};
        if (cut == text.npos && cells + span.width > w) cut = end;
        cells += span.width;
        end += span.bytes;
    }
}

// The line before byte end, the text kept from byte rest.
std::string_view TakeLine(std::string_view& text, size_t end, size_t rest)
{
    std::string_view line = text.substr(0, end);
    text.remove_prefix(rest);
    return line;
}

// The line taken off text, of which LookAhead found end and cut.
std::string_view NextLine(std::string_view& text, size_t end, size_t cut)
{
    std::string_view window = text.substr(0, end);
    size_t lf = window.find('\n');
    if (lf != window.npos) return TakeLine(text, lf, lf + 1);
    if (cut == text.npos) return TakeLine(text, end, end);
    // A space that carries a combining mark is no break.
    size_t space = window.rfind(' ');
    while (space != window.npos && NextCell(text, space).bytes > 1)
        space = space == 0 ? window.npos : window.rfind(' ', space - 1);
    if (space != window.npos) return TakeLine(text, space, space + 1);
    // A wide character in a line one cell wide never fits: its line is blank.
    if (cut == 0) return TakeLine(text, 0, NextCell(text, 0).bytes);
    return TakeLine(text, cut, cut);
}

}  // namespace

std::string_view WrapNextLine(std::string_view& text, int width)
{
    // A width below 1 would take nothing off and never finish the text.
    int w = std::max(width, 1);
    size_t end, cut;
    LookAhead(text, w, end, cut);
    return NextLine(text, end, cut);
}

// The line depends on no byte past end and the character there, which
// ends the spans looked at: a whole character fits in 4 bytes.
bool WrapNextLineOf(std::string_view& part, int width, std::string_view& line)
{
    int w = std::max(width, 1);
    size_t end, cut;
    LookAhead(part, w, end, cut);
    if (end + 4 > part.size()) return false;
    line = NextLine(part, end, cut);
    return true;
}
