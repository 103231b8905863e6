// A bracketed paste: one event whose text, without its control codes, a
// line field takes whole and every other place ignores.
#include <gtest/gtest.h>

#include "term/keys.h"
#include "ui/prompt.h"
#include "screen_test.h"

TEST(Paste, IsOneEventWithoutControlCodes)
{
    auto known = KnownKeySequences({});
    struct Case {
        std::string bytes;
        bool more_may_follow;
        size_t taken;
        std::string key;
    } cases[] = {
        {"\x1b[200~gopher.example/1/\x1b[201~x", true, 29, KeyPaste + "gopher.example/1/"},
        {"\x1b[200~a\r\nb\tc\x1b[Ad\x7f\xc2\x9b" "e\xc3\xa9\x1b[201~", true, 28,
         KeyPaste + "abc[Ade\xc3\xa9"},
        {"\x1b[200~\x1b[201~", true, 12, KeyPaste},
        {"\x1b[200~cut sho", true, 0, ""},                 // the rest may still come
        {"\x1b[200~cut sho", false, 13, KeyPaste + "cut sho"},
        {"\x1b[20", true, 0, ""},
    };
    for (auto& c : cases) {
        std::string key;
        EXPECT_EQ(DecodeKey(c.bytes, known, c.more_may_follow, key), c.taken)
            << testing::PrintToString(c.bytes);
        EXPECT_EQ(key, c.key) << testing::PrintToString(c.bytes);
    }
}

TEST(Paste, IsTypedIntoALineFieldWhole)
{
    MemoryScreen& screen = UseScreen(80, 25);
    for (const std::string& key : {std::string("a"), KeyPaste + "bc d", std::string("e"), KeyEnter})
        screen.type(key);
    EXPECT_EQ(EditField(10, 5, 20, 15, 12, ""), "abc de");
    EXPECT_TRUE(CellsAre(screen, 10, 5, "abc de", 15, 12));
}
