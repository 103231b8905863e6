// The keyboard's bytes turned into the program's keys: ordinary bytes stay
// one-byte keys, a UTF-8 character is one key of its bytes, the cursor,
// paging and function keys become the two-byte keys of terminal.h, whichever
// cursor-key mode the terminal is in.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct KeySequence {
    std::string bytes;  // what the terminal sends
    std::string key;    // what the program gets
};

// The terminal's own key strings first (they win), then the sequences
// terminals usually send in either cursor-key mode.
std::vector<KeySequence> KnownKeySequences(const std::vector<KeySequence>& own);

// What a terminal in bracketed paste mode sends around a paste.
inline constexpr std::string_view PasteStart = "\x1b[200~", PasteEnd = "\x1b[201~";

// Decodes the first key of bytes (not empty) into key and returns how many
// bytes it took; key is "" for a sequence nobody knows, which is swallowed
// whole. Returns 0 while bytes could still grow into a longer sequence and
// more may follow; with more_may_follow false a lone Escape is the key, and
// a paste without its end takes all the bytes. An Escape before a printable
// byte is Alt with that key, which means nothing here, only when the two
// are all that arrived (alone: bytes start what arrived together); among
// other keys it is an Escape of its own and the byte after it a key.
size_t DecodeKey(std::string_view bytes, const std::vector<KeySequence>& known,
                 bool more_may_follow, std::string& key, bool alone = false);
