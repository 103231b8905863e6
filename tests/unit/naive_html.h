// The nine HTML passes done the plain way, each replacement rebuilding the
// whole text and searching on from the start of what it inserted: the
// reference the program's one-pass rewriting is checked against, by the unit
// tests and by the fuzz target.
#pragma once
#include <functional>
#include <string>
#include <string_view>

inline std::string NaiveLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

inline void NaiveReplace(std::string& text, const std::string& pattern, const std::string& by)
{
    for (size_t p = NaiveLower(text).find(pattern); p != std::string::npos;
         p = NaiveLower(text).find(pattern, p))
        text = text.substr(0, p) + by + text.substr(p + pattern.size());
}

inline void NaiveBlank(std::string& text, const std::string& pattern)
{
    for (size_t p = NaiveLower(text).find(pattern); p != std::string::npos;
         p = NaiveLower(text).find(pattern, p + 1))
        text.replace(p, pattern.size(), pattern.size(), ' ');
}

inline void NaiveStrip(std::string& text)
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

// after_spaces sees the text once the runs of spaces are collapsed.
inline std::string NaiveConvert(std::string_view page,
                                const std::function<void(const std::string&)>& after_spaces = {})
{
    std::string text;
    for (char c : page)
        if ((unsigned char)c >= 32 || c == '\t' || c == '\r' || c == '\n') text += c;
    size_t body = NaiveLower(text).find("<body");
    if (body != std::string::npos) text.erase(0, body);
    for (const char* blank : {"\t", "\r", "\n"}) NaiveBlank(text, blank);
    NaiveReplace(text, "<br>", "\n");
    NaiveReplace(text, "<p>", "\n");
    NaiveReplace(text, "<tr>", "\n");
    NaiveBlank(text, "</td>");
    NaiveReplace(text, "&copy;", "(C)");
    NaiveReplace(text, "&quot;", "\"");
    NaiveReplace(text, "&bull;", "*");
    NaiveStrip(text);
    NaiveReplace(text, "&rarr;", "->");
    NaiveReplace(text, "&larr;", "<-");
    NaiveReplace(text, "&gt;", ">");
    NaiveReplace(text, "&lt;", "<");
    for (int q = 10; q >= 2; --q) NaiveReplace(text, std::string(q, ' '), " ");
    if (after_spaces) after_spaces(text);
    NaiveBlank(text, "&nbsp;");
    NaiveReplace(text, "&amp;", "&");
    return text;
}
