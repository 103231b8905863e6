// Bytes from the keyboard: every input decodes into the program's key texts,
// Bytes from the keyboard: every input decodes into the program's key texts,
// each byte or UTF-8 character outside an escape sequence is one key, no
// sequence but a paste swallows the Escape that starts the next one, and a
// paste holds no control code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_screen.h"
#include "term/cells.h"
#include "term/keys.h"
#include "term/terminal.h"

static bool ValidKey(const std::string& key)
{
    static const std::string* const twoByte[] = {&KeyUp,  &KeyDown, &KeyPageUp, &KeyPageDown,
                                                 &KeyHome, &KeyEnd, &KeyF1,     &KeyF5,
                                                 &KeyF10};
    if (key.size() == 1) return key[0] != 127 && key[0] != '\n';
    if (CharacterLength(key, 0) == key.size()) return true;
    if (IsPaste(key)) {
        for (unsigned char c : key.substr(KeyPaste.size()))
            if (c < 32 || c == 127) return false;
        return true;
    }
    for (const std::string* k : twoByte)
        if (key == *k) return true;
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // What an xterm's description gives for the keys, as the terminal asks.
    static const std::vector<KeySequence> known = KnownKeySequences({
        {"\x1bOA", KeyUp}, {"\x1bOB", KeyDown}, {"\x1b[5~", KeyPageUp}, {"\x1b[6~", KeyPageDown},
        {"\x1bOH", KeyHome}, {"\x1bOF", KeyEnd}, {"\x1bOP", KeyF1}, {"\x1b[15~", KeyF5},
        {"\x1b[21~", KeyF10}, {"\n", KeyDown},
    });
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at < bytes.size();) {
        std::string_view rest = bytes.substr(at);
        std::string key;
        size_t n = DecodeKey(rest, known, true, key);
        if (n == 0) n = DecodeKey(rest, known, false, key);
        Require(n >= 1 && n <= rest.size(), "every call takes bytes it was given");
        Require(key.empty() || ValidKey(key), "keys are the program's key texts");
        if (rest[0] != '\x1b')
            Require(n == key.size() && (n == 1 || CharacterLength(rest, 0) == n),
                    "an ordinary byte or a UTF-8 character is one key");
        if (rest.substr(0, PasteStart.size()) != PasteStart)
            Require(rest.substr(1, n - 1).find('\x1b') == std::string_view::npos,
                    "an Escape always starts a key of its own");
        at += n;
    }
    return 0;
}
