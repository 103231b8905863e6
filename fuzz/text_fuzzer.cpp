// Texts as a server sends them: the reader's display lines against the line
// splitting written out plainly, at widths down to one column, and the
// reader's pages drawn without spilling.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_screen.h"
#include "term/cells.h"
#include "ui/message.h"
#include "ui/wrap.h"
#include "term/terminal.h"
#include "view/text.h"

static const int Widths[] = {1, 2, 7, 8, 9, 15, 38, 78};

// The pieces of one logical line; they give the line back when each break
// that was dropped, one space, is put in again.
static void AddPieces(const std::string& line, int width, std::vector<std::string>& out)
{
    std::string_view rest = line;
    size_t at = 0;
    do {
        std::string_view piece = WrapNextLine(rest, width);
        Require(TextWidth(piece) <= width, "a display line fits the width");
        Require(line.compare(at, piece.size(), piece) == 0, "pieces are the line in order");
        at += piece.size();
        if (line.size() - at == rest.size() + 1 && line[at] == ' ') ++at;
        // Only a wide character in a line one cell wide is left out, on a line of its own.
        if (piece.empty() && line.size() - at > rest.size() && NextCell(line, at).width > width)
            at += NextCell(line, at).bytes;
        Require(line.size() - at == rest.size(), "no more than one break byte is dropped");
        out.emplace_back(piece);
    } while (!rest.empty());
}

static std::vector<std::string> PlainSplit(std::string_view text, int width)
{
    std::vector<std::string> lines;
    size_t n = text.size();
    for (size_t p = 0; p < n;) {
        std::string line;
        char c;
        do {
            c = text[p++];
            if ((unsigned char)c >= 32) line += c;
            else if (c == '\t') line += "        ";
        } while (p < n && c != '\n');
        if (line == "." && n - p < 3) continue;
        AddPieces(line, width, lines);
    }
    return lines;
}

static void CheckSplit(std::string_view text, int width)
{
    TextLines split = SplitTextLines(text, width);
    std::vector<std::string> expected = PlainSplit(text, width);
    Require(split.count() == (long long)expected.size(), "as many display lines as the rule gives");
    for (size_t i = 0; i < expected.size(); ++i)
        Require(split.line(i + 1) == expected[i], "each display line as the rule gives");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckSplit(text, Widths[data[0] % 8]);
    CheckSplit(text, 78);

    CheckingScreen& screen = UseFuzzScreen(data[0] & 8 ? 40 : 57, data[0] & 16 ? 20 : 21);
    for (const std::string& key : {KeyPageDown, KeyEnd, KeyUp, KeyTab})
        screen.type(key, 600);
    screen.type("q");
    screen.type(KeyEnter);
    ViewerChoice choice = ReadText(text, "", [] { return false; });
    Require(choice.action == ViewerAction::Follow && choice.locator == "q",
            "the address prompt ends the reader");
    Require(screen.spills == 0, "nothing is drawn off the screen");
    for (int r = 3; r < screen.rows; ++r) Require(screen.at(r, 1).ch == "║", "the border stays");
    return 0;
}
