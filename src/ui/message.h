// The message box: the one channel for telling the user something in the
// window, and the questions answered with one key.
#pragma once
#include <string>
#include <string_view>

// A frame in the box colours with its top-left corner at row, col: inner
// columns between the borders and lines rows of spaces between the edges.
void DrawBox(int row, int col, int inner, int lines);
// wait > 0: stays wait ms; -1: until a key; 0: returns at once. Pending keys
// are discarded afterwards.
void ShowMessage(std::string_view text, int wait);
// The box until a key, which it returns; a resize draws it again over what
// is shown, at the new size.
std::string AskInMessage(std::string_view text);
// The quit question in a box over what is shown: true for "y" or "Y". After
// any other answer the place the box covered is drawn again.
bool UserConfirmsQuit();
