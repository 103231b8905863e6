// Word wrapping in cells, shared by the message box, the menu browser and
// the text reader.
#pragma once
#include <string_view>

// Takes the next line of at most width cells off the front of text (the
// view is advanced past the line and its break byte) and returns it; a
// character that does not fit whole goes on to the next line, but marks wrap
// a cell at a time.
std::string_view WrapNextLine(std::string_view& text, int width);
// The same for a text known only as far as part, more bytes following:
// false, part untouched, when the line would depend on them.
bool WrapNextLineOf(std::string_view& part, int width, std::string_view& line);
