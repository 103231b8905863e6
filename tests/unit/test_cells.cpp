#include "term/cells.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <utf8proc.h>
#include <wchar.h>

#include <cstdio>

TEST(TextWidth, CountsCellsNotBytes)
{
    struct Case {
        const char* name;
        std::string text;
        int width;
    } cases[] = {
        {"ascii", "Gopher menu", 11},
        {"latin accents", "café déjà", 9},
        {"cjk", "日本語", 6},
        {"fullwidth", "ＡＢ", 4},
        {"emoji", "\xf0\x9f\x98\x80", 2},
        {"combining acute on e", "e\xcc\x81", 1},
        {"zero-width joiner between emoji", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9", 4},
        {"lone combining mark", "\xcc\x81", 0},
        {"braille", "⠁⠃⠉", 3},
        {"box drawing", "╔═╗", 3},
        {"broken sequence: each byte a cell", "\xe6\x97", 2},
        {"overlong encoding", "\xc0\xaf", 2},
        {"surrogate", "\xed\xa0\x80", 3},
        {"lone continuation", "\x80x", 2},
        {"empty", "", 0},
        // shown as a mark a byte
        {"C1 control", "\xc2\x9b", 2},
        {"right-to-left override", "\xe2\x80\xae", 3},
        {"first strong isolate", "\xe2\x81\xa8", 3},
        {"right-to-left mark", "\xe2\x80\x8f", 3},
        {"zero-width space", "\xe2\x80\x8b", 3},
        {"byte order mark", "\xef\xbb\xbf", 3},
        {"line separator", "\xe2\x80\xa8", 3},
        {"hangul filler", "\xe3\x85\xa4", 3},
        {"tag letter", "\xf3\xa0\x81\x81", 4},
        {"soft hyphen", "\xc2\xad", 2},
        {"control code", "\x01", 1},
        // joiners and variation selectors shape what they follow
        {"heart with emoji selector: an emoji, two cells", "\xe2\x9d\xa4\xef\xb8\x8f", 2},
        {"keycap", "1\xef\xb8\x8f\xe2\x83\xa3", 2},
        {"wide emoji with its selector", "\xf0\x9f\x98\x80\xef\xb8\x8f", 2},
        // medial and final jamo join the syllable they follow
        {"decomposed hangul syllable", "\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab", 2},
        {"extended final jamo", "\xe1\x84\x80\xe1\x85\xa1\xed\x9f\x8b", 2},
        {"lone medial jamo", "\xe1\x85\xa1", 0},
        {"zero-width non-joiner", "a\xe2\x80\x8c" "b", 2},
        // as the C library counts: spacing vowel signs take a cell of their own
        {"hindi", "\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\x82\xe0\xa4\xa6\xe0\xa5\x80", 4},
        {"yijing hexagram", "\xe4\xb7\x80", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(TextWidth(c.text), c.width) << c.name;
}

TEST(NextCell, KeepsZeroWidthCharactersWithTheirBase)
{
    // The offsets are bytes: a at 0, e at 1 with two marks of two bytes each, the wide character
    // at 6. The e therefore spans 1 + 2 + 2 = 5 bytes and still one cell.
    std::string text = "ae\xcc\x81\xcc\xa7日x";
    CellSpan a = NextCell(text, 0), e = NextCell(text, 1), wide = NextCell(text, 6);
    EXPECT_EQ(a.bytes, 1u);
    EXPECT_EQ(e.bytes, 5u);
    EXPECT_EQ(e.width, 1);
    EXPECT_EQ(wide.bytes, 3u);
    EXPECT_EQ(wide.width, 2);
}

TEST(NextCell, AMarkedCharacterTakesNoCombiningMark)
{
    // Each mark here follows a character that is shown as a replacement, so it must stay outside
    // that span: the control code at 0 ends after one byte and the override at 3 after three.
    std::string text = "\x01\xcc\x81\xe2\x80\xae\xcc\x81";
    CellSpan control = NextCell(text, 0), lone = NextCell(text, 1), bidi = NextCell(text, 3);
    EXPECT_EQ(control.bytes, 1u);
    EXPECT_TRUE(control.marked);
    EXPECT_EQ(lone.bytes, 2u);
    EXPECT_EQ(lone.width, 0);
    EXPECT_FALSE(lone.marked);
    EXPECT_EQ(bidi.bytes, 3u);
    EXPECT_EQ(bidi.width, 3);
    EXPECT_TRUE(bidi.marked);
}

TEST(CutText, CutsWholeCharactersAndBlanksTheCellLeft)
{
    // For 8 cells the suffix takes 3 and leaves 5: two wide characters fill 4, a third would reach
    // 6, so a blank fills the fifth. With only 2 cells the suffix is still given whole.
    struct Case {
        std::string text;
        int cells;
        std::string cut, tail;  // CutText with "...", the suffix CellSuffix leaves
    } cases[] = {
        {"abcdef", 6, "abcdef", "abcdef"},
        {"abcdefg", 6, "abc...", "bcdefg"},
        {"日本語です", 10, "日本語です", "日本語です"},
        {"日本語です", 9, "日本語...", "本語です"},
        {"日本語です", 8, "日本 ...", "本語です"},
        {"ae\xcc\x81\xcc\xa7" "bcdef", 6, "ae\xcc\x81\xcc\xa7" "b...", "e\xcc\x81\xcc\xa7" "bcdef"},
        {"ab日", 3, "...", "b日"},
        {"abcd", 2, "...", "cd"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(CutText(c.text, c.cells, "..."), c.cut) << c.text << " in " << c.cells;
        EXPECT_EQ(c.text.substr(CellSuffix(c.text, c.cells)), c.tail) << c.text << " in " << c.cells;
    }
    // Three cells hold one wide character of 3 bytes, as the second would end at cell 4.
    EXPECT_EQ(CellPrefix("日本", 3), 3u);
    EXPECT_EQ(CellPrefix("\xcc\x81日", 0), 2u) << "a lone mark takes no cell";
}

TEST(WidthDisputed, NamesTheCharactersTerminalsCountOtherwise)
{
    // The same heart is undisputed alone and disputed with the emoji selector after it, so the
    // answer depends on the whole cell and not on its first character.
    struct Case {
        const char* name;
        std::string cell;
        bool disputed;
    } cases[] = {
        {"letter", "a", false},
        {"accented", "e\xcc\x81", false},
        {"cjk", "\xe6\xbc\xa2", false},
        {"box drawing", "\xe2\x95\x91", false},
        {"hangul syllable of jamo", "\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab", false},
        {"text-style heart", "\xe2\x9d\xa4", false},
        {"emoji", "\xf0\x9f\x98\x80", true},
        {"emoji wide since Unicode 9", "\xe2\x8c\x9a", true},
        {"emoji selector", "\xe2\x9d\xa4\xef\xb8\x8f", true},
        {"keycap", "1\xef\xb8\x8f\xe2\x83\xa3", true},
        {"newer emoji", "\xf0\x9f\xab\xb8", true},
        {"beyond the first plane", "\xf0\x9d\x90\x80", true},
        {"unassigned", "\xcd\xb8", true},
    };
    for (const Case& c : cases) EXPECT_EQ(WidthDisputed(c.cell), c.disputed) << c.name;
}

// Every code point takes the cells the C library's wcwidth gives it in
// C.UTF-8, as terminals on the same system count, but two kinds it cannot
// count for the screen.
TEST(TextWidth, CountsEveryCodePointAsTheCLibrary)
{
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    ASSERT_NE(utf8, locale_t(0)) << "no C.UTF-8 locale";
    locale_t before = uselocale(utf8);
    std::vector<std::string> differing;
    auto name = [](int32_t code) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", unsigned(code));
        return std::string(hex);
    };
    for (int32_t code = 0; code < 0x110000; ++code) {
        if (code >= 0xd800 && code <= 0xdfff) continue;  // surrogates have no UTF-8 form
        utf8proc_uint8_t bytes[4];
        std::string text(reinterpret_cast<char*>(bytes), utf8proc_encode_char(code, bytes));
        int library = wcwidth(code);
        // Shown as one mark a byte and never sent: control codes, invisible
        // format characters, separators.
        if (NextCell(text, 0).marked) continue;
        // Not known to the library (newer than its Unicode, or unassigned):
        // Unicode's newer tables count it, and it is written over blanks in
        // its own cells, so no count can move the cells after it.
        if (library < 0) {
            if (!WidthDisputed(text)) differing.push_back(name(code) + " undisputed");
            continue;
        }
        if (TextWidth(text) != library)
            differing.push_back(name(code) + ": " + std::to_string(TextWidth(text)) + " instead of " +
                                std::to_string(library));
    }
    uselocale(before);
    freelocale(utf8);
    differing.resize(std::min<size_t>(differing.size(), 20));
    EXPECT_EQ(differing, std::vector<std::string>{});
}

// The cells of the spans NextCell finds in the first bytes of text; -1 when
// they end inside a span or hold a marked one.
static int CellsOfWholeSpans(std::string_view text, size_t bytes)
{
    int cells = 0;
    size_t i = 0;
    while (i < bytes) {
        CellSpan span = NextCell(text, i);
        if (span.marked) return -1;
        cells += span.width;
        i += span.bytes;
    }
    return i == bytes ? cells : -1;
}

TEST(PlainPrefix, TakesWholeSpansThatFit)
{
    struct Case {
        const char* name;
        std::string text;
        int cells;
        size_t bytes;
    } cases[] = {
        {"ascii", "Gopher", 4, 4},
        {"all of it", "Gopher", 80, 6},
        {"cyrillic", "Привет мир", 7, 13},
        {"a wide character that does not fit", "日本語", 3, 3},
        {"a mark joins the character before it", "ae\xcc\x81x", 9, 1},
        {"a control code", "ab\x01" "cd", 9, 2},
        {"broken UTF-8 is left with the character before it", "ab\xff", 9, 1},
        {"beyond the first plane", "a\xf0\x9f\x98\x80", 9, 0},
        {"a cut short character", "ab\xe6\x97", 9, 1},
        {"nothing", "", 9, 0},
    };
    for (const Case& c : cases) {
        int used = -1;
        EXPECT_EQ(PlainPrefix(c.text, c.cells, used), c.bytes) << c.name;
        EXPECT_EQ(used, CellsOfWholeSpans(c.text, c.bytes)) << c.name;
    }
}

// Whatever follows it, a character of the first plane is taken only as the
// whole span it starts, at the cells NextCell gives it.
TEST(PlainPrefix, AgreesWithNextCellOnEveryCharacter)
{
    const char* followers[] = {"", "a", "\xcc\x81", "\xe2\x80\x8d", "\xef\xb8\x8f", "\xff",
                               "\xf0\x9f\x98\x80", "\xe6\x97\xa5", "\x01"};
    std::vector<std::string> wrong;
    for (int32_t code = 1; code < 0x10000; ++code) {
        if (code >= 0xd800 && code <= 0xdfff) continue;
        utf8proc_uint8_t bytes[4];
        std::string character(reinterpret_cast<char*>(bytes), utf8proc_encode_char(code, bytes));
        for (const char* follower : followers) {
            for (int cells : {1, 2, 80}) {
                std::string text = character + follower;
                int used = -1;
                size_t taken = PlainPrefix(text, cells, used);
                if (used > cells || used != CellsOfWholeSpans(text, taken)) {
                    char hex[16];
                    std::snprintf(hex, sizeof hex, "U+%04X", unsigned(code));
                    wrong.push_back(std::string(hex) + " before " + follower);
                }
            }
        }
    }
    wrong.resize(std::min<size_t>(wrong.size(), 20));
    EXPECT_EQ(wrong, std::vector<std::string>{});
}
