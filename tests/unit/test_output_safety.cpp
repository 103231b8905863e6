// Outside bytes on their way to the terminal: broken UTF-8 shows one mark a
// byte, so the terminal takes exactly the cells the drawing counts.
#include <gtest/gtest.h>

#include "term/memory_screen.h"

TEST(SafeText, ShowsEachByteOfBrokenUtf8AsAMark)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"caf\xe9!", "caf?!"},                          // Latin-1
        {"\xe0\x80\xaf", "???"},                        // overlong
        {"\xed\xa0\x80", "???"},                        // a surrogate
        {"\xf4\x90\x80\x80", "????"},                   // above U+10FFFF
        {"\xf8\x80\x80\x80\x80", "?????"},              // no such lead byte
        {"\xe2\x95", "??"},                             // cut short at the end
        {"\xe2\x95" "x\xe2\x95\x94", "??x\xe2\x95\x94"},  // cut short, then a whole one
        {"\xc3\xa9\xf0\x9f\x98\x80", "\xc3\xa9\xf0\x9f\x98\x80"},  // whole ones stay
    };
    for (auto& c : cases) EXPECT_EQ(SafeText(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(WriteText, BrokenUtf8TakesACellForEachByte)
{
    MemoryScreen screen(20, 2);
    Term = &screen;
    std::string text = "a\xe0\x80" "b\xf8\x80\x80\x80" "c";
    WriteText(text);
    EXPECT_EQ(screen.col, 1 + int(text.size()));
}

TEST(SafeText, ShowsInvisibleFormatCharactersAsMarksAndLeavesOutMarksWithNoBase)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\xe2\x80\xae" "evil", "???evil"},                       // right-to-left override
        {"a\xe2\x81\xa6" "b\xe2\x81\xa9", "a???b???"},            // isolate and its end
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "????????????"},
        {"x\xe2\x80\x8by", "x???y"},                              // zero-width space
        {"\xef\xbb\xbf" "text", "???text"},                       // byte order mark
        {"a\xe2\x80\xa8" "b", "a???b"},                           // line separator
        {"e\xcc\x81", "e\xcc\x81"},                               // combining mark on its base
        {"\xcc\x81x", "x"},                                       // no base: left out
        {"\x01\xcc\x81", "?"},                                    // a mark carries none
        {"\xe2\x80\xae\xcc\x81", "???"},
        {"ab\n\xcc\x81" "c", "ab\nc"},
        // a joiner is left out, between emoji as between letters
        {"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9", "\xf0\x9f\x91\xa8\xf0\x9f\x91\xa9"},
        {"a\xe2\x80\x8d" "b\xe2\x80\x8d", "ab"},
    };
    for (auto& c : cases) EXPECT_EQ(SafeText(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(WriteText, TakesTheCellsTheMeasureCounts)
{
    const std::string texts[] = {
        "plain",          "日本語のテキスト",   "e\xcc\x81\xcc\xa7 x",     "\xcc\x81\xcc\x81" "ab",
        "\xe2\x80\xae" "x", "\xc2\x9b" "2J",   "caf\xe9 \xe6\x97",       "\xf0\x9f\x98\x80!",
        "a\x01\xcc\x81" "b", "⠁⠃⠉ ╔═╗",        "\xef\xbc\xa1\xef\xbc\xa2",
    };
    for (auto& text : texts) {
        MemoryScreen screen(40, 2);
        Term = &screen;
        WriteText(text);
        EXPECT_EQ(screen.col - 1, TextWidth(text)) << testing::PrintToString(text);
        EXPECT_EQ(screen.spills, 0);
    }
}

static std::string Utf8(char32_t code)
{
    std::string out;
    if (code < 0x800) return out += char(0xc0 | code >> 6), out += char(0x80 | (code & 0x3f));
    if (code < 0x10000) out += char(0xe0 | code >> 12);
    else out += char(0xf0 | code >> 18), out += char(0x80 | (code >> 12 & 0x3f));
    out += char(0x80 | (code >> 6 & 0x3f));
    return out += char(0x80 | (code & 0x3f));
}

TEST(SafeText, ShowsUnassignedDefaultIgnorablesAsMarks)
{
    const std::pair<char32_t, char32_t> reserved[] = {
        {0x2065, 0x2065},   {0xfff0, 0xfff8},   {0xe0000, 0xe0000},
        {0xe0002, 0xe001f}, {0xe0080, 0xe00ff}, {0xe01f0, 0xe0fff},
    };
    for (auto [first, last] : reserved)
        for (char32_t code = first; code <= last; ++code) {
            std::string text = Utf8(code);
            ASSERT_EQ(SafeText("a" + text), "a" + std::string(text.size(), '?')) << std::hex << uint32_t(code);
            ASSERT_EQ(TextWidth(text), int(text.size())) << std::hex << uint32_t(code);
        }
    // Assigned neighbours keep their meaning: a variation selector stays on
    // its base, a plain letter after an unassigned one is itself.
    EXPECT_EQ(SafeText("a" + Utf8(0xe0100)), "a" + Utf8(0xe0100));
    EXPECT_EQ(SafeText(Utf8(0x2065) + "\xcc\x81" "b"), "???b");
}

TEST(SafeText, SendsAFewZeroWidthCharactersOfACell)
{
    std::string acute = "\xcc\x81", marks;
    for (int n = 0; n < 100000; ++n) marks += acute;
    std::string sixteen;
    for (int n = 0; n < 16; ++n) sixteen += acute;
    EXPECT_EQ(SafeText("x" + marks + "y"), "x" + sixteen + "y");
    EXPECT_EQ(SafeText("\xc3\xa9" + marks), "\xc3\xa9" + sixteen);
    EXPECT_EQ(SafeText("e" + acute + acute), "e" + acute + acute);
    EXPECT_EQ(TextWidth("x" + marks + "y"), 2);

    MemoryScreen screen(10, 2);
    Term = &screen;
    WriteText("x" + marks + "y");
    EXPECT_EQ(screen.at(1, 1).ch, "x" + sixteen);
    EXPECT_EQ(screen.text(1, 2, 1), "y");
}
