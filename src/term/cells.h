// How text is laid out in screen cells: the one measure of display width,
// the C library's own in C.UTF-8 (as terminals on the same system count),
// whatever the user's locale, so no setting of the user changes what is
// drawn.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// One place on screen: the bytes of a character and the zero-width
// characters after it (combining marks, joiners), and the cells they take.
struct CellSpan {
    size_t bytes;
    int width;  // 2 for East Asian wide and emoji, 0 for zero-width characters with no base
    // Shown as one mark a byte, never passed to the terminal: control codes,
    // broken UTF-8, and the invisible format characters that could reorder
    // or hide text (bidi embeddings, overrides and isolates among them).
    bool marked;
};

// The span that starts at byte i (< text.size()). A byte that starts no
// well-formed UTF-8 character is a span of its own, one cell wide; a marked
// character takes no zero-width characters with it.
CellSpan NextCell(std::string_view text, size_t i);
// The cells text takes.
int TextWidth(std::string_view text);
// Whether text is all ASCII, which takes a cell a byte and has no zero-width
// characters.
bool IsAscii(std::string_view text);
// The bytes of the longest run of whole spans from the start that takes at
// most cells cells.
size_t CellPrefix(std::string_view text, int cells);
// Where the longest run of whole spans at the end that takes at most cells
// cells begins.
size_t CellSuffix(std::string_view text, int cells);
// The bytes of the longest start of text of at most cells cells whose
// characters are spans of their own, each shown as itself, and their cells
// (used): what a line of common scripts is measured by, a look-up a
// character.
size_t PlainPrefix(std::string_view text, int cells, int& used);
// text when it takes at most cells cells; otherwise as much of its start as
// fits before mark, blanks for a cell a wide character left, and mark.
std::string CutText(std::string_view text, int cells, std::string_view mark);

// Whether terminals are known to draw the cell (a span's bytes) in other
// cells than counted here: it is then sent so that the difference stays
// inside its own cells.
bool WidthDisputed(std::string_view cell);

// The bytes of the well-formed UTF-8 character at i, 0 when none starts there.
size_t CharacterLength(std::string_view text, size_t i);
// Whether text is the start of a well-formed UTF-8 character that more bytes
// would complete.
bool IsCutShortCharacter(std::string_view text);
