// Keyboard bytes the decoder must not lose: a sequence broken off by a
// control byte gives that byte back as a key, an Escape above all.
#include <gtest/gtest.h>

#include "term/keys.h"
#include "term/terminal.h"

static std::vector<std::string> Decode(std::string_view bytes)
{
    static const auto known = KnownKeySequences({});
    std::vector<std::string> keys;
    for (size_t at = 0; at < bytes.size();) {
        std::string key;
        size_t n = DecodeKey(bytes.substr(at), known, false, key);
        if (!key.empty()) keys.push_back(key);
        at += n;
    }
    return keys;
}

TEST(DecodeKey, ABrokenOffSequenceGivesItsControlByteBack)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> keys;
    } cases[] = {
        {"\x1bO\x1b[A", {KeyUp}},             // ESC O, then the Up arrow
        {"\x1bO\r", {KeyEnter}},
        {"\x1b[[\x1b[B", {KeyDown}},          // ESC [ [, then the Down arrow
        {"\x1b[[\x7f", {KeyBackspace}},
        {"\x1bOQx", {"x"}},                   // an unknown SS3 key is swallowed whole
        {"\x1b[[Zx", {"x"}},
    };
    for (auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
}
