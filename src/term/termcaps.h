// The terminal description named by TERM, read once through termcap, and
// its capabilities turned into bytes.
#pragma once
#include <string>
#include <string_view>

// What the terminal description offers, "" or false where it has nothing.
struct TermCaps {
    std::string cm, cl, vi, ve, md, me, setfg, setbg;
    std::string mr, us;                     // reverse video (or standout), underline
    std::string insert;                     // one blank inserted at the cursor (ic, or IC of 1)
    std::string nd, le, right, column, up;  // cursor motions: RI right, ch column
    std::string erase;                      // ec: blanks in the colours in use
    std::string cs, sf, sr, al, dl;         // scrolling part of the screen
    std::string automargins_off, automargins_on;
    std::string ascii, ei;  // back to the ASCII character set; insert mode off
    bool ansi_colors = true, many_colors = false, pending_wrap = false, erases_in_color = false;
    bool newline_returns = false;  // the tty's output turns a line feed into CR LF
    bool sgr = false;  // attributes and colours are ECMA-48 SGR: one sequence can carry them all
};

// Loads the description of name: false when there is none, or it has no
// automatic margins or no cursor addressing. Its delays are kept only where
// padded asks for them: a terminal emulator needs none, and the pad bytes
// would only break up what is sent.
bool LoadTermCaps(const char* name, TermCaps& caps, bool padded = false);
// The capabilities of the description loaded.
TermCaps ReadTermCaps();
// As on a terminal without colours, whatever the description offers.
void DropColours(TermCaps& caps);
// One capability of the description loaded: "" or -1 where it has none.
std::string Capability(const char* id);
int NumericCapability(const char* id);
// Appends a capability, or a capability given a row and a column (or one
// number as the row), to out.
void Emit(std::string& out, const std::string& capability);
void EmitGoto(std::string& out, const std::string& capability, int row, int col);
// The parameters of one SGR sequence ("\x1b[1;33m" gives "1;33"); false
// for anything else.
bool SgrParameters(std::string_view sequence, std::string& parameters);
