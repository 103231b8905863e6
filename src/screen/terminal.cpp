#include "screen/terminal.h"

Terminal* Term = nullptr;

void MoveCursor(int row, int col, int cursor)
{
    Term->move(row, col);
    if (cursor >= 0) Term->cursor(cursor == 1);
}

void SetColors(int fg, int bg) { Term->colors(fg & 15, bg & 15); }

std::string SafeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        if (c == 0xc2 && i + 1 < text.size() && (unsigned char)text[i + 1] >= 0x80 &&
            (unsigned char)text[i + 1] <= 0x9f) {
            // A mark for each byte: rows are measured in bytes, and a row
            // must still fill its width.
            out += "??";
            ++i;
        } else if ((c < 32 && c != '\n' && c != '\t') || c == 127) {
            out += '?';
        } else {
            out += char(c);
        }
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
