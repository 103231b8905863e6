// Looks at a page's bytes 64 at a time, as fast as the machine reads them,
// for what the viewers need to know before they lay a line out. It may
// include nothing but the standard library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Where the line feeds, tabs, carriage returns and other bytes below 32 of a
// block of 64 bytes are: bit i stands for byte i.
struct ByteMasks {
    uint64_t lf, tab, cr, low;  // low: every byte below 32, those three included
    uint64_t info;              // "i" and "3", a menu line's types of no link
};
ByteMasks MasksAt(const char* block);  // 64 bytes from block

// The first byte below 32 from pos on in text, text.size() when none; with
// tabs false, the first but a tab.
size_t FindLow(std::string_view text, size_t pos, bool tabs = true);

// The rows of width cells that word wrapping cuts from pos on in text, as
// long as their bytes are ASCII without control codes but the line feed
// that ends a line: up to rows of them, and none past a row that ends its
// line. A row breaks after the last space of its first width + 1 bytes, else
// after width bytes; the line feed after a row that fits is passed too.
struct WrappedRows {
    long long rows = 0;
    size_t next = 0;     // where the row after them starts
    bool ended = false;  // the last of them ended its line
};
WrappedRows WrapAsciiRows(std::string_view text, size_t pos, size_t width, long long rows);
