#include "term/keys.h"

#include <algorithm>

#include "term/terminal.h"

std::vector<KeySequence> KnownKeySequences(const std::vector<KeySequence>& own)
{
    std::vector<KeySequence> known;
    // A key string that is a plain control code (some terminals send LF for
    // the down arrow) would take that byte away from the keyboard.
    for (auto& s : own)
        if (s.bytes.size() > 1 && s.bytes[0] == '\x1b') known.push_back(s);
    static const KeySequence usual[] = {
        {"\x1b[A", KeyUp},      {"\x1bOA", KeyUp},       {"\x1b[B", KeyDown},
        {"\x1bOB", KeyDown},    {"\x1b[5~", KeyPageUp},  {"\x1b[6~", KeyPageDown},
        {"\x1b[H", KeyHome},    {"\x1bOH", KeyHome},     {"\x1b[1~", KeyHome},
        {"\x1b[7~", KeyHome},   {"\x1b[F", KeyEnd},      {"\x1bOF", KeyEnd},
        {"\x1b[4~", KeyEnd},    {"\x1b[8~", KeyEnd},     {"\x1bOP", KeyF1},
        {"\x1b[11~", KeyF1},    {"\x1b[[A", KeyF1},      {"\x1b[15~", KeyF5},
        {"\x1b[[E", KeyF5},     {"\x1b[21~", KeyF10},
    };
    known.insert(known.end(), std::begin(usual), std::end(usual));
    return known;
}

static bool StartsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

// The one byte that ends ESC O and ESC [ [: a control byte (an Escape
// above all) breaks the sequence off instead and is a key again.
static size_t WithLastByte(std::string_view bytes, size_t at, bool more_may_follow)
{
    if (at >= bytes.size()) return more_may_follow ? 0 : bytes.size();
    unsigned char c = bytes[at];
    return c >= 0x20 && c < 0x7f ? at + 1 : at;
}

// ESC [, parameters and intermediates, one final byte; the console's
// function keys add one letter after a second "[".
static size_t ControlSequenceLength(std::string_view bytes, bool more_may_follow)
{
    size_t i = 2;
    if (i < bytes.size() && bytes[i] == '[') return WithLastByte(bytes, i + 1, more_may_follow);
    for (; i < bytes.size(); ++i) {
        unsigned char c = bytes[i];
        if (c >= 0x40 && c <= 0x7e) return i + 1;
        if (c < 0x20 || c > 0x3f) return i;  // broken off: that byte is a key again
    }
    return more_may_follow ? 0 : bytes.size();
}

static size_t UnknownSequenceLength(std::string_view bytes, bool more_may_follow, bool alone,
                                    std::string& key)
{
    if (bytes.size() == 1) {
        if (more_may_follow) return 0;
        key = KeyEscape;
        return 1;
    }
    unsigned char c = bytes[1];
    if (c == '[') return ControlSequenceLength(bytes, more_may_follow);
    if (c == 'O') return WithLastByte(bytes, 2, more_may_follow);
    if (c >= 0x20 && c < 0x7f && alone && bytes.size() == 2) return 2;  // Alt with a key
    key = KeyEscape;
    return 1;
}

// The pasted text without control codes (C0, DEL, C1), so that a pasted
// line feed or Escape is no key.
static size_t PasteLength(std::string_view bytes, bool more_may_follow, std::string& key)
{
    size_t end = bytes.find(PasteEnd, PasteStart.size());
    if (end == bytes.npos && more_may_follow) return 0;
    std::string_view text = bytes.substr(PasteStart.size(), end - PasteStart.size());
    key = KeyPaste;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        if (c == 0xc2 && i + 1 < text.size() && (unsigned char)text[i + 1] <= 0x9f &&
            (unsigned char)text[i + 1] >= 0x80)
            ++i;
        else if (c >= 32 && c != 127)
            key += char(c);
    }
    return end == bytes.npos ? bytes.size() : end + PasteEnd.size();
}

size_t DecodeKey(std::string_view bytes, const std::vector<KeySequence>& known,
                 bool more_may_follow, std::string& key, bool alone)
{
    key.clear();
    if (StartsWith(bytes, PasteStart)) return PasteLength(bytes, more_may_follow, key);
    unsigned char c = bytes[0];
    if (c >= 0x80) {  // a UTF-8 character is one key; a byte that starts none, a key of its own
        size_t n = CharacterLength(bytes, 0);
        if (n == 0 && more_may_follow && IsCutShortCharacter(bytes)) return 0;
        key = bytes.substr(0, std::max<size_t>(n, 1));
        return key.size();
    }
    if (c != 0x1b) {
        key = c == 127 ? '\b' : c == '\n' ? '\r' : char(c);
        return 1;
    }
    size_t best = 0;
    bool longer = false;
    for (auto& s : known) {
        if (s.bytes.size() > best && StartsWith(bytes, s.bytes)) {
            best = s.bytes.size();
            key = s.key;
        }
        if (s.bytes.size() > bytes.size() && StartsWith(s.bytes, bytes)) longer = true;
    }
    if (best > 0) return best;
    if (longer && more_may_follow) return 0;
    return UnknownSequenceLength(bytes, more_may_follow, alone, key);
}
