// Outside bytes on their way to the terminal: broken UTF-8 shows one mark a
// byte, so the terminal takes exactly the cells the drawing counts.
#include <gtest/gtest.h>

#include "screen/memory_screen.h"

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
