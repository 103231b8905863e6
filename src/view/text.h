// The text reader, whose view the HTML page also uses.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "view/viewer.h"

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

// The reader's view of a text, the status line giving the size of the page
// fetched, until the user chooses where to go.
ViewerChoice ViewText(std::string_view text, int64_t fetched, const std::string& here,
                      double opened, const QuitQuestion& quits);
// page: the text's bytes; here: its locator.
ViewerChoice ReadText(std::string_view page, const std::string& here, const QuitQuestion& quits);
