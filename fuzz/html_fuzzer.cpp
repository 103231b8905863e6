// HTML pages as a server sends them: the nine passes against the same passes
// written out plainly (whole-text search and replace), and no two spaces
// side by side once the spaces are collapsed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_screen.h"
#include "shell/url.h"
#include "view/html.h"

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

void PlainReplace(std::string& text, const std::string& pattern, const std::string& replacement)
{
    for (size_t p = Lower(text).find(pattern); p != std::string::npos;
         p = Lower(text).find(pattern, p))
        text = text.substr(0, p) + replacement + text.substr(p + pattern.size());
}

void PlainBlank(std::string& text, const std::string& pattern)
{
    for (size_t p = Lower(text).find(pattern); p != std::string::npos;
         p = Lower(text).find(pattern, p + 1))
        text.replace(p, pattern.size(), pattern.size(), ' ');
}

void PlainStrip(std::string& text)
{
    std::string out;
    bool inside = false;
    for (char c : text) {
        if (c == '<') inside = true;
        else if (c == '>') inside = false, out += ' ';
        else if (!inside) out += c;
    }
    text = out;
}

std::string PlainConvert(std::string_view page)
{
    std::string text;
    for (char c : page)
        if ((unsigned char)c >= 32 || c == '\t' || c == '\r' || c == '\n') text += c;
    size_t body = Lower(text).find("<body");
    if (body != std::string::npos) text.erase(0, body);
    for (const char* blank : {"\t", "\r", "\n"}) PlainBlank(text, blank);
    PlainReplace(text, "<br>", "\n");
    PlainReplace(text, "<p>", "\n");
    PlainReplace(text, "<tr>", "\n");
    PlainBlank(text, "</td>");
    PlainReplace(text, "&copy;", "(C)");
    PlainReplace(text, "&quot;", "\"");
    PlainReplace(text, "&bull;", "*");
    PlainStrip(text);
    PlainReplace(text, "&rarr;", "->");
    PlainReplace(text, "&larr;", "<-");
    PlainReplace(text, "&gt;", ">");
    PlainReplace(text, "&lt;", "<");
    for (int q = 10; q >= 2; --q) PlainReplace(text, std::string(q, ' '), " ");
    Require(text.find("  ") == std::string::npos, "no two spaces side by side after pass 8");
    PlainBlank(text, "&nbsp;");
    PlainReplace(text, "&amp;", "&");
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CheckingScreen& screen = UseFuzzScreen(80, 25);
    (void)screen;
    std::string_view page(reinterpret_cast<const char*>(data), size);
    std::string text = ConvertHtml(page);
    // Blanked "&nbsp;" are the only spaces left side by side; one can also form
    // where the control codes between its letters are dropped.
    std::string shown;
    for (char c : page)
        if ((unsigned char)c >= 32 || c == '\t' || c == '\r' || c == '\n') shown += c;
    if (Lower(shown).find("nbsp") == std::string::npos)
        Require(text.find("  ") == std::string::npos, "no two spaces side by side");
    if (size <= 2048) Require(text == PlainConvert(page), "the passes as written out plainly");
    return 0;
}
