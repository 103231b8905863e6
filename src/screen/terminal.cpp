/*
 * Forwards drawing, keys and timing to the one Terminal in Term, which must be set before these
 * functions are called. Text passes through SafeText first, so control codes in it cannot reach
 * the terminal. Reading a key, waiting and pausing flush first, so the user sees what was drawn.
 */
#include "screen/terminal.h"

#include <algorithm>

Terminal* Term = nullptr;

void MoveCursor(int row, int col, int cursor)
{
    Term->move(row, col);
    // A negative cursor leaves visibility alone; 1 shows it, other values hide it.
    if (cursor >= 0) Term->cursor(cursor == 1);
}

void SetColors(int fg, int bg) { Term->colors(fg & 15, bg & 15); }

// The length of the well-formed UTF-8 character at i, 0 when none starts there.
static size_t CharacterLength(std::string_view text, size_t i)
{
    unsigned char c = text[i];
    size_t n = c >= 0xc2 && c <= 0xdf   ? 2
               : c >= 0xe0 && c <= 0xef ? 3
               : c >= 0xf0 && c <= 0xf4 ? 4
                                        : 0;
    if (n == 0 || i + n > text.size()) return 0;
    unsigned char second = text[i + 1];
    // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF: ed a0
    // 80 fails, as a0 is above 9f.
    unsigned char low = c == 0xe0 ? 0xa0 : c == 0xf0 ? 0x90 : 0x80;
    unsigned char high = c == 0xed ? 0x9f : c == 0xf4 ? 0x8f : 0xbf;
    if (second < low || second > high) return 0;
    for (size_t k = 2; k < n; ++k)
        if (((unsigned char)text[i + k] & 0xc0) != 0x80) return 0;
    return n;
}

size_t CellBytes(std::string_view text, size_t i)
{
    // At least 1, so a caller stepping through ASCII or broken bytes always advances.
    return std::max<size_t>(CharacterLength(text, i), 1);
}

// A mark for each byte of a control code or of broken UTF-8: rows are
// measured in bytes, and the terminal then takes each character for one
// cell, as the drawing counts it.
std::string SafeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        size_t n = c < 0x80 ? 1 : CharacterLength(text, i);
        // C1 controls are valid UTF-8, c2 80 to c2 9f, and become two marks.
        bool c1 = c == 0xc2 && n == 2 && (unsigned char)text[i + 1] <= 0x9f;
        bool control = (c < 32 && c != '\n' && c != '\t') || c == 127;
        if (n == 0 || c1 || control)
            out.append(std::max<size_t>(n, 1), '?');
        else
            out.append(text.substr(i, n));
        i += std::max<size_t>(n, 1);
    }
    return out;
}

void WriteText(std::string_view text, bool newline)
{
    std::string safe = SafeText(text);
    std::string_view rest = safe;
    // "a\nb" writes a, a line break, then leaves b for the write below.
    for (size_t lf; (lf = rest.find('\n')) != rest.npos; rest.remove_prefix(lf + 1)) {
        Term->write(rest.substr(0, lf));
        Term->newline();
    }
    Term->write(rest);
    if (newline) Term->newline();
}

void ClearScreen() { Term->clear(); }

void QueryScreenSize(int& cols, int& rows) { Term->size(cols, rows); }

std::string ReadKey()
{
    Term->flush();
    return Term->key();
}

bool WaitKey(int ms)
{
    Term->flush();
    // Waits under 100 ms are plain pauses that report no key, even if one is pending.
    if (ms >= 0 && ms < 100) {
        Term->pause(ms);
        return false;
    }
    return Term->wait(ms);
}

void Pause(int ms)
{
    Term->flush();
    Term->pause(ms);
}

void DrainKeys()
{
    while (!ReadKey().empty()) {}
}

double NowSeconds() { return Term->now(); }

void RestoreTerminal() { Term->restore(); }
