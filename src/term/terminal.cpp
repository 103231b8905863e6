#include "term/terminal.h"

#include <algorithm>

Terminal* Term = nullptr;

void MoveCursor(int row, int col, Cursor cursor)
{
    Term->move(row, col);
    if (cursor != Cursor::Keep) Term->cursor(cursor == Cursor::Show);
}

void SetColors(int fg, int bg) { Term->colors(fg & 15, bg & 15); }

// A zero-width joiner is never passed on: terminals that join emoji by it
// draw fewer cells than counted, and some keep it for whatever character
// is written next, anywhere on the screen.
static void AppendWithoutJoiner(std::string& out, std::string_view span)
{
    static constexpr std::string_view joiner = "\xe2\x80\x8d";
    for (size_t at; (at = span.find(joiner)) != span.npos; span.remove_prefix(at + joiner.size()))
        out.append(span.substr(0, at));
    out.append(span);
}

// The bytes of a cell's span that are sent: its character and at most
// CellMarks zero-width characters after it, so no server can make one cell
// cost the terminal megabytes.
static const int CellMarks = 16;

static size_t SentBytes(std::string_view text, size_t i, const CellSpan& span)
{
    size_t sent = (unsigned char)text[i] < 0x80 ? 1 : CharacterLength(text, i);
    for (int marks = 0; marks < CellMarks && sent < span.bytes; ++marks) {
        size_t mark = CharacterLength(text, i + sent);
        if (mark == 0) return span.bytes;
        sent += mark;
    }
    return sent;
}

// What the terminal takes for a character of its own is shown as it is; a
// mark stands for each byte of everything else, and zero-width characters
// with no base are left out, so the terminal takes exactly the cells
// TextWidth counts.
std::string SafeText(std::string_view text, bool on_its_row)
{
    std::string out;
    out.reserve(std::min(text.size(), size_t(4096)));
    for (size_t i = 0; i < text.size();) {
        CellSpan span = NextCell(text, i);
        bool lays_out = !on_its_row && (text[i] == '\n' || text[i] == '\t');
        if (lays_out || (!span.marked && span.width > 0))
            AppendWithoutJoiner(out, text.substr(i, SentBytes(text, i, span)));
        else if (span.marked)
            out.append(span.bytes, '?');
        i += span.bytes;
    }
    return out;
}

void WriteText(std::string_view text, bool newline)
{
    std::string safe = SafeText(text);
    std::string_view rest = safe;
    for (size_t lf; (lf = rest.find('\n')) != rest.npos; rest.remove_prefix(lf + 1)) {
        Term->write(rest.substr(0, lf));
        Term->newline();
    }
    Term->write(rest);
    if (newline) Term->newline();
}

void WriteRowText(std::string_view text) { Term->write(SafeText(text, true)); }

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
    if (ms >= 0 && ms < 100) {
        Term->pause(ms);
        return false;
    }
    return Term->wait(ms);
}

bool KeyPending()
{
    Term->flush();
    return Term->wait(0);
}

std::vector<int> KeyWakers() { return Term->wakers(); }

void Pause(int ms)
{
    Term->flush();
    Term->pause(ms);
}

void DrainKeys()
{
    while (!ReadKey().empty()) {}
}

void RepaintScreen()
{
    Term->repaint();
    Term->flush();
}

void RestoreTerminal() { Term->restore(); }
