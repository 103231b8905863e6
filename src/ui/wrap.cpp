#include "ui/wrap.h"

#include <algorithm>

#include "term/cells.h"

namespace {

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
        int used;
        end += PlainPrefix(text.substr(end), w - cells, used);
        cells += used;
        if (end == text.size()) break;
        CellSpan span = NextCell(text, end);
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
