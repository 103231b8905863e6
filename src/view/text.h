// The text reader, whose view the HTML page also uses.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "view/viewer.h"

// The display lines of a text cut to a width. A line is kept as 4 bytes:
// where it starts in its block of lines, and how many spaces of a tab there
// it shows no more; its text is cut again from there when it is drawn, so a
// text of tens of MiB costs no string per line.
struct TextLines {
    struct Block {
        long long first;  // the index of its first line
        size_t start;     // where that line starts in source
    };
    std::string_view source;
    int width = 1;
    std::vector<uint32_t> lines;
    std::vector<Block> blocks;

    long long count() const { return (long long)lines.size(); }
    std::string line(long long n) const;  // n from 1 to count()
    // Where line n starts in source, and the spaces of a tab there it no
    // longer shows.
    size_t start(long long n, int& skip) const;
    void add(size_t start, int skip);
};

// Tabs become 8 spaces, other control codes vanish, a line feed ends a line,
// a last line "." is the end mark; long lines break as WrapNextLine does.
TextLines SplitTextLines(std::string_view text, int width);

// The reader's top line after a key: moved, then held between 1 and the
// first line of the last full page.
long long MovedTop(const std::string& key, long long top, long long count, int rows);
std::string FileSizeText(int64_t bytes);  // "File size: 1.50 KiB"

// The reader's view of a text, the status line giving FileSize, until the
// user chooses where to go.
ViewerChoice ViewText(std::string_view text, double opened, const QuitQuestion& quits);
ViewerChoice ReadText(const QuitQuestion& quits);
