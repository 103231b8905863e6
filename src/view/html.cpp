// HTML pages as text: the nine rewriting passes and the reader's view.
#include "view/html.h"

#include <cstring>
#include <utility>

#include "common/clock.h"
#include "common/text.h"
#include "ui/message.h"
#include "term/terminal.h"
#include "view/text.h"

static bool MatchesAt(const char* s, size_t n, size_t at, const std::string& pattern)
{
    if (n - at < pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (LowerCase(s[at + i]) != pattern[i]) return false;
    return true;
}

// The first position from at where the pattern's first byte (any case) stands.
static size_t NextCandidate(const char* s, size_t n, size_t at, char first)
{
    if (first < 'a' || first > 'z') {
        const void* hit = std::memchr(s + at, first, n - at);
        return hit ? (const char*)hit - s : n;
    }
    while (at < n && LowerCase(s[at]) != first) ++at;
    return at;
}

void ReplaceText(std::string& text, const std::string& pattern, const std::string& replacement)
{
    // The replacement is written over the unread end of its occurrence and
    // read again from there; being shorter than the pattern, it never
    // reaches the bytes already written.
    char* s = text.data();
    size_t n = text.size(), m = pattern.size(), k = replacement.size();
    size_t w = 0, r = 0;
    while (r < n) {
        size_t next = NextCandidate(s, n, r, pattern[0]);
        if (w < r) std::memmove(s + w, s + r, next - r);
        w += next - r;
        r = next;
        if (r == n) break;
        if (MatchesAt(s, n, r, pattern)) {
            r += m - k;
            std::memcpy(s + r, replacement.data(), k);
        } else {
            s[w++] = s[r++];
        }
    }
    text.resize(w);
}

void BlankText(std::string& text, const std::string& pattern)
{
    char* s = text.data();
    size_t n = text.size();
    for (size_t r = NextCandidate(s, n, 0, pattern[0]); r < n;
         r = NextCandidate(s, n, r + 1, pattern[0]))
        if (MatchesAt(s, n, r, pattern)) std::memset(s + r, ' ', pattern.size());
}

void StripTags(std::string& text)
{
    size_t w = 0;
    bool inTag = false;
    for (char c : text) {
        if (c == '<') {
            inTag = true;
        } else if (c == '>') {
            inTag = false;
            text[w++] = ' ';
        } else if (!inTag) {
            text[w++] = c;
        }
    }
    text.resize(w);
}

// Whether c stays when every run of spaces becomes one space.
static bool StaysCollapsed(char c, bool& afterSpace)
{
    bool stays = c != ' ' || !afterSpace;
    afterSpace = c == ' ';
    return stays;
}

// The page's bytes that are text, from "<body" on when there is one; tabs,
// carriage returns and line feeds already blanked. Runs of spaces are
// collapsed here already, which shows nowhere (no pattern holds a space and
// pass 8 collapses every run again) but keeps the copy small.
static std::string WorkingText(std::string_view page)
{
    std::string text;
    text.reserve(page.size());  // only the bytes written take memory
    char chunk[1 << 16];
    size_t used = 0;
    bool afterSpace = false;
    for (char c : page) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        if ((unsigned char)c < 32 || !StaysCollapsed(c, afterSpace)) continue;
        chunk[used++] = c;
        if (used == sizeof chunk) text.append(chunk, std::exchange(used, 0));
    }
    text.append(chunk, used);
    size_t w = text.size();
    const std::string body = "<body";
    size_t at = NextCandidate(text.data(), w, 0, body[0]);
    while (at < w && !MatchesAt(text.data(), w, at, body))
        at = NextCandidate(text.data(), w, at + 1, body[0]);
    if (at < w) text.erase(0, at);
    return text;
}

// Every run of spaces becomes one space, as replacing runs of 10 down to 2
// spaces by one does.
static void CollapseSpaces(std::string& text)
{
    size_t w = 0;
    bool afterSpace = false;
    for (char c : text)
        if (StaysCollapsed(c, afterSpace)) text[w++] = c;
    text.resize(w);
}

static void ShowPass(int pass)
{
    ShowMessage("Processing HTML input... [" + std::to_string(pass) + "/9]\nPlease wait...", 0);
}

std::string ConvertHtml(std::string_view page)
{
    ShowPass(1);
    std::string text = WorkingText(page);
    ShowPass(2);
    ReplaceText(text, "<br>", "\n");
    ReplaceText(text, "<p>", "\n");
    ShowPass(3);
    ReplaceText(text, "<tr>", "\n");
    BlankText(text, "</td>");
    ShowPass(4);
    ReplaceText(text, "&copy;", "(C)");
    ReplaceText(text, "&quot;", "\"");
    ShowPass(5);
    ReplaceText(text, "&bull;", "*");
    StripTags(text);
    ShowPass(6);
    ReplaceText(text, "&rarr;", "->");
    ReplaceText(text, "&larr;", "<-");
    ShowPass(7);
    ReplaceText(text, "&gt;", ">");
    ReplaceText(text, "&lt;", "<");
    ShowPass(8);
    CollapseSpaces(text);
    ShowPass(9);
    BlankText(text, "&nbsp;");
    ReplaceText(text, "&amp;", "&");
    return text;
}

ViewerChoice ReadHtml(std::string_view page, const std::string& here, const QuitQuestion& quits)
{
    std::string text = ConvertHtml(WithoutByteOrderMark(page));
    return ViewText(text, int64_t(page.size()), here, NowSeconds(), quits);
}
