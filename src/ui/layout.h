// The ui room: what the program draws on the terminal, one layout of the
// screen (here), the frame and theme, the message box, prompts and fields,
// help, the one wait for a key (wait.h) and wrapping. It may include common
// and term only; it hands keys and typed texts up and reads no value of the
// run: what it shows (the frame's address, a prompt's text) is given.
//
// Where each part of the screen lies, computed once from its size: the
// title row, the address bar in the frame's top edge, the work area inside
// the frame, the status line. Every drawing asks it; rows come before
// columns.
#pragma once

// The size below which the screen shows only the too-small line.
inline constexpr int MinScreenRows = 20, MinScreenCols = 40;

struct Layout {
    int rows, cols;
    int title = 1, address = 2, status;  // rows
    int addressCol = 13, addressWidth;   // the locator, after " [gopher://"
    int top = 3, bottom;                 // the work area's first and last rows
    int left = 2, width;                 // its first column and its columns
    int scrollCol;                       // the scroll bar, in the frame's right edge

    Layout(int screen_rows, int screen_cols)
        : rows(screen_rows), cols(screen_cols), status(screen_rows), addressWidth(screen_cols - 15),
          bottom(screen_rows - 1), width(screen_cols - 2), scrollCol(screen_cols)
    {
    }
    int workRows() const { return bottom - top + 1; }
    // A menu row's text, inside a cell of margin on each side.
    int menuWidth() const { return width - 2; }
    bool tooSmall() const { return rows < MinScreenRows || cols < MinScreenCols; }
};
