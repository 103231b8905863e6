// The terminal room: the device (tty and termios, terminal descriptions,
// the diffed output, key decoding, signals, cell widths, the in-memory
// terminal). It may include common only and knows nothing of gopher, pages
// or dialogs; it hands keys up and never decides what the program does next.
//
// The one door to the terminal: every drawing and every key goes through the
// procedures below, which forward to the Terminal in use (the real termcap
// terminal or, in tests, an in-memory screen).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "term/cells.h"

// Keys are short texts: one byte for ordinary keys, 255 and a PC scan code
// for the cursor, paging and function keys.
inline const std::string KeyBackspace = "\x08";
inline const std::string KeyTab = "\x09";
inline const std::string KeyEnter = "\x0d";
inline const std::string KeyEscape = "\x1b";
inline const std::string KeyUp = "\xff\x48";
inline const std::string KeyDown = "\xff\x50";
inline const std::string KeyPageUp = "\xff\x49";
inline const std::string KeyPageDown = "\xff\x51";
inline const std::string KeyHome = "\xff\x47";
inline const std::string KeyEnd = "\xff\x4f";
inline const std::string KeyF1 = "\xff\x3b";
inline const std::string KeyF5 = "\xff\x3f";
inline const std::string KeyF10 = "\xff\x44";
// Ctrl-L: the whole screen sent again as drawn.
inline const std::string KeyRepaint = "\x0c";
// Not typed: the terminal changed size and the program has not taken the
// new size yet (QueryScreenSize takes it); every wait until then ends with it.
inline const std::string KeyResize = "\xff\x01";
// A bracketed paste is one event: KeyPaste followed by the pasted text, its
// control codes dropped.
inline const std::string KeyPaste = "\xff\x02";
inline bool IsPaste(const std::string& key) { return key.compare(0, 2, KeyPaste) == 0; }

// Colours 0-15: black, blue, green, cyan, red, magenta, brown, light grey,
// dark grey, light blue, light green, light cyan, light red, light magenta,
// yellow, white.
class Terminal {
public:
    virtual ~Terminal() = default;
    virtual void size(int& cols, int& rows) = 0;
    // 1-based; 0 keeps that coordinate; a position off the screen moves nothing.
    virtual void move(int row, int col) = 0;
    virtual void cursor(bool visible) = 0;
    virtual void colors(int fg, int bg) = 0;
    // Printable bytes and tabs only: WriteText has removed every other control code.
    virtual void write(std::string_view text) = 0;
    virtual void newline() = 0;
    virtual void clear() = 0;
    // The next key, "" when none is pending; never waits.
    virtual std::string key() = 0;
    // Until a key is pending (true) or ms have passed (false); -1: no limit.
    virtual bool wait(int ms) = 0;
    // Descriptors that turn readable when a key or a signal arrives, for a
    // wait that sleeps on other work beside them; key() reads them quiet.
    // None: keys come only when asked for.
    virtual std::vector<int> wakers() { return {}; }
    virtual void pause(int ms) = 0;
    // Sends what was drawn since the last flush.
    virtual void flush() = 0;
    // The next flush sends every cell, not only what changed: the terminal
    // may show something else by now.
    virtual void repaint() = 0;
    // Gives the terminal back to the shell: settings, cursor, colours.
    virtual void restore() = 0;
};

extern Terminal* Term;

enum class Cursor { Keep, Hide, Show };
void MoveCursor(int row, int col, Cursor cursor);
void SetColors(int fg, int bg);
void WriteText(std::string_view text, bool newline = false);
void ClearScreen();
void QueryScreenSize(int& cols, int& rows);
std::string ReadKey();
bool WaitKey(int ms);
bool KeyPending();  // without waiting, the key left unread
std::vector<int> KeyWakers();
void Pause(int ms);
void DrainKeys();
void RepaintScreen();
void RestoreTerminal();

// Text that stays on its row (the status line, the address bar, a field):
// a line feed and a tab are a "?" too, one cell each as TextWidth counts.
void WriteRowText(std::string_view text);

// What WriteText shows of outside bytes: every byte of a control code but the
// line feed and the tab (which lay text out unless it stays on its row), of
// broken UTF-8 and of an invisible format character (NextCell's marked
// spans) is shown as "?", and zero-width characters with no base before
// them and every zero-width joiner are left out, so no server can steer the
// terminal, reorder what it shows, or make it take other cells than the
// drawing counts.
std::string SafeText(std::string_view text, bool on_its_row = false);
