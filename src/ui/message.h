// The message box: the one channel for telling the user something in the
// window, and the questions answered with one key.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "ui/wait.h"

// A frame in the box colours with its top-left corner at row, col: inner
// columns between the borders and lines rows of spaces between the edges.
void DrawBox(int row, int col, int inner, int lines);
// wait > 0: stays wait ms; -1: until a key; 0: returns at once. Pending keys
// are discarded afterwards.
void ShowMessage(std::string_view text, int wait);
// A box that stays while work goes on (the steps of a fetch): drawn over
// what is shown, and again over it at each redraw of the screen, at the
// size taken, until closed. Keys are left to the work.
class WorkBox {
public:
    void show(std::string_view text);
    // The text to draw at the next redraw, not drawn yet.
    void keep(std::string_view text);
    void close() { layer.reset(); }

private:
    std::string shown;
    std::optional<ShownLayer> layer;
};
// The box until a key, which it returns; a resize draws it again over what
// is shown, at the new size.
std::string AskInMessage(std::string_view text);
// The quit question in a box over what is shown: true for "y" or "Y". After
// any other answer the place the box covered is drawn again.
bool UserConfirmsQuit();
