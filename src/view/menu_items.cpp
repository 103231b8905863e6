// Menu lines read into items.
#include "view/menu_items.h"

#include <algorithm>
#include <cstring>

#include "common/url.h"
#include "term/cells.h"
#include "ui/wrap.h"
#include "view/skim.h"

static const std::string MalformedText = "(The server sent a malformed item here)";

static MenuLine SplitMenuLine(std::string_view line)
{
    MenuLine out;
    if (line.size() < 2) {
        out.malformed = true;
        return out;
    }
    out.fields[0] = line.substr(0, 1);
    size_t start = 1;
    for (int k = 1; k < 5 && start <= line.size(); ++k) {
        size_t tab = std::min(line.find('\t', start), line.size());
        out.fields[k] = line.substr(start, tab - start);
        start = tab + 1;
    }
    out.malformed = out.fields[1].empty() && out.fields[0] != "i";
    return out;
}

std::string MenuField(std::string_view line, int n)
{
    static const std::string_view malformed[5] = {"3", MalformedText, "", "", "0"};
    if (n < 1 || n > 5) return "";
    MenuLine fields = SplitMenuLine(line);
    return std::string(fields.malformed ? malformed[n - 1] : fields.fields[n - 1]);
}

std::string ItemTypeLabel(std::string_view type)
{
    static const std::pair<std::string_view, std::string_view> labels[] = {
        {"i", "[INF]"}, {"3", "[INF]"}, {"0", "[TXT]"}, {"1", "[DIR]"},
        {"2", "[CSO]"}, {"5", "[BIN]"}, {"9", "[BIN]"}, {"7", "[QRY]"},
        {"8", "[TEL]"}, {"g", "[GIF]"}, {"I", "[IMG]"}, {":", "[IMG]"},
        {"<", "[SND]"}, {"s", "[SND]"}, {"P", "[PDF]"}, {"h", "[HTM]"},
    };
    for (auto& [t, label] : labels)
        if (t == type) return std::string(label);
    return "[???]";
}

// What every malformed line is read as.
static const std::string MalformedLine = "3" + MalformedText + "\t\t\t0";
static const MenuLine MalformedFields = SplitMenuLine(MalformedLine);

// A line longer than this is read once and kept as read.
static const size_t LongLine = 1 << 16;

MenuRows::MenuRows(std::string_view text, int w) : response(text), width(std::max(w, 1)) {}

MenuRows& MenuRows::operator=(const MenuRows& other)
{
    response = other.response, width = other.width;
    last = Line();
    long_lines.clear();
    return *this;
}

// A line's rows: one for a link or a line that fits, one for each piece
// WrapNextLine cuts of a longer one. Carriage returns and other control
// codes are dropped: a line with any but a last carriage return is read
// from a copy without them.
void MenuRows::readInto(Line& out, uint64_t start) const
{
    size_t n = response.size();
    const void* lf = std::memchr(response.data() + start, '\n', n - start);
    size_t end = lf ? size_t(static_cast<const char*>(lf) - response.data()) : n;
    std::string_view line = response.substr(start, end - start);
    out.start = start;
    out.next = std::min(end + 1, n);
    out.own.clear();
    size_t control = FindLow(line, 0, false);
    if (control + 1 == line.size() && line.back() == '\r') {
        line.remove_suffix(1);
    } else if (control < line.size()) {
        for (char c : line)
            if ((unsigned char)c >= 32 || c == '\t') out.own += c;
        line = out.own;
    }
    out.endMark = line == "." && out.next == n;
    out.split = line.empty() ? MalformedFields : SplitMenuLine(line);
    if (out.split.malformed) out.split = MalformedFields;
    std::string_view shown = out.split.fields[1];
    out.wrapped = !IsLinkType(out.split.fields[0][0]) && shown.size() > size_t(width) &&
                  CellPrefix(shown, width) < shown.size();
}

const MenuRows::Line& MenuRows::read(uint64_t start) const
{
    if (last.start == start) return last;
    auto kept = long_lines.find(start);
    if (kept != long_lines.end()) return kept->second;
    readInto(last, start);
    if (last.next - start <= LongLine) return last;
    Line& line = long_lines[start];
    readInto(line, start);
    return line;
}

bool MenuRows::ends(const RowPlace& place) const
{
    if (place.piece != 1) return false;
    if (place.at >= response.size()) return true;
    // Only a line that starts with its "." or a control code may be the end mark.
    unsigned char first = response[place.at];
    return (first == '.' || (first < 32 && first != '\n')) && read(place.at).endMark;
}

RowPlace MenuRows::after(const RowPlace& place) const
{
    if (place.piece == 0) return {0, 1};
    const Line& line = read(place.at);
    if (line.wrapped) {
        std::string_view shown = line.split.fields[1], rest = shown.substr(place.piece - 1);
        WrapNextLine(rest, width);
        if (!rest.empty()) return {place.at, 1 + (shown.size() - rest.size())};
    }
    return {line.next, 1};
}

RowPlace MenuRows::lineAfter(uint64_t at) const
{
    size_t lf = response.find('\n', at);
    return {lf == response.npos ? response.size() : lf + 1, 1};
}

bool MenuRows::flagged(const RowPlace& place) const
{
    return place.piece == 1 && IsLinkType(read(place.at).split.fields[0][0]);
}

MenuEntry MenuRows::entry(const RowPlace& place) const
{
    if (place.piece == 0) return {'i', {}, {}, {}, 70};
    const Line& line = read(place.at);
    auto& f = line.split.fields;
    if (line.wrapped) {
        std::string_view rest = f[1].substr(place.piece - 1);
        return {f[0][0], WrapNextLine(rest, width), {}, {}, 70};
    }
    int port = RoundedNumber(f[4]);
    return {f[0][0], f[1], f[2], f[3], port == 0 ? 70 : port};
}

// Of a line of no control code but a last carriage return, from start to
// its line feed at end: 1 for a link, 0 for another line of one row, -1
// for a line to be read whole.
int MenuRows::kindOf(size_t start, size_t end) const
{
    bool one_row_malformed = MalformedText.size() <= size_t(width);
    size_t length = end - start - (end > start && response[end - 1] == '\r');
    if (length < 2) return one_row_malformed ? 0 : -1;
    char type = response[start], second = response[start + 1];
    if (second == '\t' && (type != 'i')) return one_row_malformed ? 0 : -1;
    if (IsLinkType(type)) return 1;
    if (length - 1 <= size_t(width)) return 0;
    const char* text = response.data() + start + 1;
    const void* tab = std::memchr(text, '\t', length - 1);
    size_t shown = tab ? size_t(static_cast<const char*>(tab) - text) : length - 1;
    return shown <= size_t(width) ? 0 : -1;
}

// Lines that end before the last bytes may be no end mark.
static const size_t EndRoom = 4;

// The links among the lines that start after a line feed of a block and
// end in it, lines of fewer bytes than 64 and no control code but a last
// carriage return: a link's type is neither "i" nor "3", and its line has
// a type and a display text.
static uint64_t BlockLinks(const ByteMasks& m, uint64_t lf)
{
    uint64_t last = uint64_t(1) << (63 - __builtin_clzll(lf));
    uint64_t starts = (lf << 1) & (last - 1);
    uint64_t short_line = lf | (lf >> 1) | (m.cr & (lf >> 1)) | ((m.cr >> 1) & (lf >> 2));
    return starts & ~(m.info | short_line | (m.tab >> 1));
}

// Lines are counted a block of 64 bytes at a time, each by its first bytes
// and its length; a line with a control code, one that may wrap and the
// last lines are left to be read whole.
RowSource::Run MenuRows::skim(const RowPlace& from, long long rows) const
{
    if (from.piece != 1) return {0, 0, from};
    size_t n = response.size(), limit = n > EndRoom ? n - EndRoom : 0, start = from.at;
    bool one_row_malformed = MalformedText.size() <= size_t(width);
    long long count = 0, links = 0;
    for (size_t p = start; count < rows && p + 64 <= limit; p += 64) {
        ByteMasks m = MasksAt(response.data() + p);
        uint64_t stop = m.low & ~(m.lf | m.tab | (m.cr & (m.lf >> 1)));
        uint64_t lf = stop ? m.lf & ((stop & -stop) - 1) : m.lf;
        if (lf == ~uint64_t(0) && start == p && one_row_malformed && count + 64 <= rows) {
            count += 64;  // empty lines, each a malformed item
            start = p + 64;
            continue;
        }
        if (lf && !stop && width >= 64 && one_row_malformed && count + 64 <= rows) {
            size_t end = p + __builtin_ctzll(lf);  // the line going on from the block before
            int kind = kindOf(start, end);
            if (kind < 0) return {count, links, {start, 1}};
            count += __builtin_popcountll(lf);
            links += kind + __builtin_popcountll(BlockLinks(m, lf));
            start = p + 64 - __builtin_clzll(lf);
            continue;
        }
        for (; lf && count < rows; lf &= lf - 1) {
            size_t end = p + __builtin_ctzll(lf);
            int kind = kindOf(start, end);
            if (kind < 0) return {count, links, {start, 1}};
            ++count;
            links += kind;
            start = end + 1;
        }
        if (stop) break;
    }
    return {count, links, {start, 1}};
}

static std::string LinkLabel(const MenuEntry& entry)
{
    std::string_view selector = entry.selector;
    if (StartsWithNoCase(selector, "url:") || StartsWithNoCase(selector, "/url:")) return "[URL]";
    return ItemTypeLabel(std::string_view(&entry.type, 1));
}

std::string_view ShownDisplayText(const MenuEntry& entry, int width, std::string& buffer)
{
    if (!entry.isLink()) return entry.text;
    buffer = LinkLabel(entry) + " ";
    // A text of no more bytes than cells needs no measuring; of a longer one
    // only as much as can show is measured.
    if (buffer.size() + entry.text.size() <= size_t(width)) return buffer += entry.text;
    buffer += entry.text.substr(0, CellPrefix(entry.text, width + 4));
    return buffer = CutText(buffer, width, "...");
}

std::string DisplayText(const MenuEntry& entry, int width)
{
    std::string buffer;
    return std::string(ShownDisplayText(entry, width, buffer));
}

namespace {

// A text of pieces of which a line of cells cells shows all it can: a piece
// too long for it is cut where nothing of it could show any more, and
// nothing follows it.
class ShownPrefix {
public:
    explicit ShownPrefix(int line_cells) : cells(line_cells + 4) {}
    ShownPrefix& operator<<(std::string_view piece)
    {
        if (cut) return *this;
        size_t shown = CellPrefix(piece, cells);
        text.append(piece.substr(0, shown));
        cut = shown < piece.size();
        return *this;
    }
    std::string text;

private:
    int cells;
    bool cut = false;
};

}  // namespace

std::string LinkStatusText(const MenuEntry& link, int cells)
{
    ShownPrefix status(cells);
    if (StartsWithNoCase(link.selector, "url:")) return (status << "URL: " << link.selector.substr(4)).text;
    // A host cut short is bracketed as the whole would be.
    std::string_view host = link.host.substr(0, CellPrefix(link.host, cells + 4));
    std::string shown = LocatorHost(host);
    if (host.size() < link.host.size() && shown[0] != '[' && link.host.find(':') != link.host.npos)
        shown.insert(0, "[");
    status << "URL: gopher://" << shown;
    if (host.size() < link.host.size()) return status.text;
    if (link.port != 70) status << ":" << std::to_string(link.port);
    return (status << "/" << std::string_view(&link.type, 1) << link.selector).text;
}

std::string LinkLocator(const MenuEntry& link)
{
    return LocatorHost(link.host) + ":" + std::to_string(link.port) + "/" + link.type +
           std::string(link.selector);
}
