// The text reader, whose view the HTML page also uses.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The display lines of a text cut to a width, laid out a stretch at a time.
// A line's place is where it starts in source, shifted up by 3 bits that
// hold the spaces of a tab there it shows no more; only every MarkedLines-th
// place is kept, and a line's text is cut again from the place before it, so
// a text costs a small part of its size whatever the shape of its lines.
struct TextLines {
    static constexpr long long MarkedLines = 64;
    std::string_view source;
    int width = 1;
    std::vector<uint64_t> marks;
    long long total = 0;
    uint64_t next = 0;  // the place of the line to lay out next
    bool done = false;

    TextLines(std::string_view source, int width);
    long long count() const { return total; }
    // Lays out up to lines more lines; true when the text is all laid out.
    bool extend(long long lines);
    uint64_t place(long long n) const;  // n from 1 to count()
    uint64_t after(uint64_t place) const;
    std::string text(uint64_t place) const;
    std::string line(long long n) const { return text(place(n)); }
    // The last line that starts at place or before; the text must be laid
    // out past it.
    long long lineAt(uint64_t place) const;
};

// Tabs become 8 spaces, other control codes vanish, a line feed ends a line,
// a last line "." is the end mark; long lines break as WrapNextLine does.
TextLines SplitTextLines(std::string_view text, int width);

// The reader's top line after a key: moved, then held between 1 and the
// first line of the last full page.
long long MovedTop(const std::string& key, long long top, long long count, int rows);
std::string FileSizeText(int64_t bytes);  // "File size: 1.50 KiB"

// The next key of a viewer, keys pending before the wait dropped; after a
// resize the new size is taken and KeyResize returned, so the viewer lays
// its page out again.
std::string NextViewerKey();
// The key pending, a resize taken up as NextViewerKey does.
std::string PendingKey();
// A page is laid out a stretch at a time (stretch: true when all is laid
// out), so that a long one never keeps a key waiting. LayOut goes on until
// ready() holds or all is laid out (true), or until a key is pending (false);
// NextKeyLayingOut is NextViewerKey laying out the rest meanwhile, and
// gives "" when all got laid out before a key came, for the page to be
// drawn again.
static const long long LinesAtOnce = 1 << 14;
bool LayOut(const std::function<bool()>& stretch, const std::function<bool()>& ready);
std::string NextKeyLayingOut(const std::function<bool()>& stretch);
// The keys the menu browser and the reader share: F5 (limited to twice a
// second after opened), Escape, Backspace, Tab and F1 with the given help.
void ViewerCommand(const std::string& key, double opened, int help);

// The reader's view of a text, the status line giving FileSize; returns when
// NextURL is set.
void ViewText(std::string_view text, double opened);
void ReadText();
