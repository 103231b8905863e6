// The message box: the one channel for telling the user something, and the
// word wrapping it shares with the viewers.
#pragma once
#include <string>
#include <string_view>

// Takes the next line of at most width cells off the front of text (the
// view is advanced past the line and its break byte) and returns it; a
// character that does not fit whole goes on to the next line, but marks wrap
// a cell at a time.
std::string_view WrapNextLine(std::string_view& text, int width);
// A frame in the box colours with its top-left corner at row, col: inner
// columns between the borders and lines rows of spaces between the edges.
void DrawBox(int row, int col, int inner, int lines);
// wait > 0: stays wait ms; -1: until a key; 0: returns at once. Pending keys
// are discarded afterwards. In batch mode, a plain line.
void ShowMessage(std::string_view text, int wait);
