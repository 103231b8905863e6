#include <gtest/gtest.h>

#include "term/keys.h"
#include "term/terminal.h"

// The keys of bytes that have all arrived: no more will follow.
static std::vector<std::string> Keys(std::string_view bytes, const std::vector<KeySequence>& known)
{
    std::vector<std::string> keys;
    while (!bytes.empty()) {
        std::string key;
        size_t n = DecodeKey(bytes, known, false, key);
        // Without this exit a decoder that takes no bytes would loop forever; the text matches no
        // expected list, so the test fails instead.
        if (n == 0) return {"no progress"};
        // An empty key with a count above zero is an unknown sequence, dropped whole.
        if (!key.empty()) keys.push_back(key);
        bytes.remove_prefix(n);
    }
    return keys;
}

TEST(DecodeKey, ByteSequencesBecomeKeys)
{
    using K = std::vector<std::string>;
    struct Case {
        std::string bytes;
        K keys;
    } cases[] = {
        {"a", {"a"}},
        {"\x7f", {KeyBackspace}},
        {"\x08", {KeyBackspace}},
        {"\n", {KeyEnter}},
        {"\r", {KeyEnter}},
        {"\t", {KeyTab}},
        {"\x1b", {KeyEscape}},
        {"\x1b\x1b", {KeyEscape, KeyEscape}},
        // a UTF-8 character is one key; a byte that starts none is a key of its own
        {"\xc3\xa9", {"\xc3\xa9"}},
        {"caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80", {"c", "a", "f", "\xc3\xa9", " ", "\xe6\x97\xa5", "\xf0\x9f\x98\x80"}},
        {"\xe9t\xe6\x97", {"\xe9", "t", "\xe6", "\x97"}},
        {"\xe6\x97\x1b[A", {"\xe6", "\x97", KeyUp}},
        // normal and application cursor-key mode
        {"\x1b[A\x1bOA\x1b[B\x1bOB", {KeyUp, KeyUp, KeyDown, KeyDown}},
        {"\x1b[5~\x1b[6~", {KeyPageUp, KeyPageDown}},
        {"\x1b[H\x1bOH\x1b[1~\x1b[7~", {KeyHome, KeyHome, KeyHome, KeyHome}},
        {"\x1b[F\x1bOF\x1b[4~\x1b[8~", {KeyEnd, KeyEnd, KeyEnd, KeyEnd}},
        {"\x1bOP\x1b[11~\x1b[[A", {KeyF1, KeyF1, KeyF1}},
        {"\x1b[15~\x1b[[E\x1b[21~", {KeyF5, KeyF5, KeyF10}},
        // unknown sequences vanish whole, the keys around them stay
        {"a\x1b[C" "b", {"a", "b"}},
        {"\x1b[1;5A" "x", {"x"}},
        {"\x1b[24~\x1bOQ\x1b[[B", {}},
        // an Escape among other keys is a key, and takes no letter with it
        {"\x1bx" "y", {KeyEscape, "x", "y"}},
        {"abc\x1bxyz", {"a", "b", "c", KeyEscape, "x", "y", "z"}},
        {"\x1b[", {}},
        {"\x1b[12\r", {KeyEnter}},
        {"\x1b\r", {KeyEscape, KeyEnter}},
        {"\x1b\x1b[A", {KeyEscape, KeyUp}},
    };
    auto known = KnownKeySequences({});
    for (auto& c : cases) EXPECT_EQ(Keys(c.bytes, known), c.keys) << testing::PrintToString(c.bytes);
}

TEST(DecodeKey, AnEscapeAndALetterAloneAreAltWithThatKeyWhichMeansNothing)
{
    auto known = KnownKeySequences({});
    std::string key;
    EXPECT_EQ(DecodeKey("\x1bx", known, true, key, true), 2u);
    EXPECT_EQ(key, "");
    EXPECT_EQ(DecodeKey("\x1bx", known, true, key, false), 1u) << "after other keys";
    EXPECT_EQ(key, KeyEscape);
    EXPECT_EQ(DecodeKey("\x1bxy", known, true, key, true), 1u) << "before other keys";
    EXPECT_EQ(key, KeyEscape);
}

TEST(DecodeKey, TheTerminalsOwnKeyStringsAreKnownToo)
{
    // The table mixes usable strings with two that must do no harm: a line feed claimed for Down,
    // and an empty string.
    auto known = KnownKeySequences({{"\x1b[M", KeyF1}, {"\x1b[S", KeyF10}, {"\n", KeyDown}, {"", KeyEnd}});
    EXPECT_EQ(Keys("\x1b[M\x1b[S\x1b[A", known), (std::vector{KeyF1, KeyF10, KeyUp}));
    EXPECT_EQ(Keys("\n", known), std::vector{KeyEnter});  // a control code stays that key
    EXPECT_EQ(Keys("\x1b[M", KnownKeySequences({})), std::vector<std::string>{});
}

TEST(DecodeKey, WaitsForTheRestOfASequenceOnlyWhileMoreMayFollow)
{
    auto known = KnownKeySequences({});
    std::string key;
    // Each part is the beginning of a longer known sequence, so it waits while more may come and
    // is used up entirely otherwise.
    for (std::string part : {"\x1b", "\x1b[", "\x1b[1", "\x1b[15", "\x1bO", "\x1b[["}) {
        EXPECT_EQ(DecodeKey(part, known, true, key), 0u) << testing::PrintToString(part);
        EXPECT_EQ(DecodeKey(part, known, false, key), part.size()) << testing::PrintToString(part);
    }
    EXPECT_EQ(DecodeKey("\x1b", known, false, key), 1u);
    EXPECT_EQ(key, KeyEscape);
    // A complete sequence is delivered at once, even though more bytes may follow.
    EXPECT_EQ(DecodeKey("\x1b[A", known, true, key), 3u);
    EXPECT_EQ(key, KeyUp);
    // a UTF-8 character cut short by the read waits for its last bytes
    EXPECT_EQ(DecodeKey("\xf0\x9f\x98", known, true, key), 0u);
    EXPECT_EQ(DecodeKey("\xf0\x9f\x98", known, false, key), 1u);
    EXPECT_EQ(key, "\xf0");
    // 0x41 cannot continue the character, so there is nothing to wait for and the first byte goes
    // alone.
    EXPECT_EQ(DecodeKey("\xf0\x41", known, true, key), 1u);
}
