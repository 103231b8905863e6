// A page laid out in parts on threads of their own has the rows it has
// laid out alone, wherever the parts start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "term/terminal.h"
#include "view/menu_items.h"
#include "view/rows.h"
#include "view/text.h"

static std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    for (int k = 0; k < times; ++k) out += piece;
    return out;
}

static bool Never() { return false; }

// Every row's place, the flagged rows around it and the place after it, as
// the index laid out alone has them.
static ::testing::AssertionResult SameRows(const RowIndex& shared, const RowIndex& alone)
{
    if (!shared.done() || shared.count() != alone.count() ||
        shared.flaggedCount() != alone.flaggedCount())
        return ::testing::AssertionFailure() << shared.count() << " rows, " << shared.flaggedCount()
                                             << " flagged, instead of " << alone.count() << ", "
                                             << alone.flaggedCount();
    RowPlace at = shared.count() > 0 ? shared.place(1) : RowPlace{};
    for (long long n = 1; n <= alone.count(); at = shared.next(n, at), ++n) {
        if (at != alone.place(n)) return ::testing::AssertionFailure() << "row " << n << " moved";
        if (n % 5 == 0 && (shared.place(n) != at || shared.rowAt(at) != n ||
                           shared.flaggedAfter(n) != alone.flaggedAfter(n) ||
                           shared.flaggedBefore(n) != alone.flaggedBefore(n)))
            return ::testing::AssertionFailure() << "row " << n << " found otherwise";
    }
    return ::testing::AssertionSuccess();
}

static void ExpectSharedAsAlone(const RowSource& rows, const std::string& name)
{
    RowIndex alone(rows);
    while (!alone.extend(1 << 20)) {}
    for (int parts = 2; parts <= 9; ++parts) {
        RowIndex shared(rows);
        ASSERT_TRUE(shared.finish(Never, parts, 1)) << name;
        EXPECT_TRUE(SameRows(shared, alone)) << name << " in " << parts << " parts";
    }
    // Stopped at the first chance, what it laid out goes on as it would have.
    RowIndex stopped(rows);
    stopped.finish([] { return true; }, 4, 1);
    while (!stopped.extend(1 << 20)) {}
    EXPECT_TRUE(SameRows(stopped, alone)) << name << " stopped";
}

TEST(RowIndex, TextInPartsHasTheRowsOfTheTextAlone)
{
    std::string words, marks = "a";
    for (int n = 0; n < 400; ++n) words += "word" + std::to_string(n % 10) + " ";
    for (int n = 0; n < 40000; ++n) marks += "\xcc\x81";  // more bytes than a mark stands for
    struct Shape {
        const char* name;
        std::string text;
    } shapes[] = {
        {"empty lines", std::string(3000, '\n')},
        {"short lines", Repeat("line\r\n", 2000)},
        {"end mark lines", Repeat("a\n.\n", 800) + ".\r\n"},
        {"end mark after a few lines", Repeat("a\n", 10) + ".\n"},
        {"tabs", Repeat("a\tb\tccccccccccccccccccccccccccccc\n\t\t\t\t\t\t\t\t\t\t\t\tx\n", 300)},
        {"control codes", Repeat("x\x01y\x1b[31mzzzz\r\n", 500)},
        {"long lines", Repeat(words + "\n", 20)},
        {"wide text", Repeat("日本語のテキスト、ह\xe0\xa4\xbf\xe0\xa4\x82दी и ελληνικά\n", 300)},
        {"endless marks", "first\n" + marks + "\n" + Repeat("b\n", 300)},
        {"no line feed", words},
        {"nothing", ""},
    };
    for (auto& shape : shapes) ExpectSharedAsAlone(TextRows(shape.text, 20), shape.name);
}

TEST(RowIndex, MenuInPartsHasTheRowsOfTheMenuAlone)
{
    std::string realistic;
    for (int n = 0; n < 1500; ++n)
        realistic += n % 3 ? "0Document " + std::to_string(n) + "\t/doc\th\t70\r\n"
                           : "iInformation line number " + std::to_string(n) + "\t\tnull\t1\r\n";
    struct Shape {
        const char* name;
        std::string response;
    } shapes[] = {
        {"one-letter links", Repeat("1x\n", 3000)},
        {"realistic links", realistic + ".\r\n"},
        {"wrapped lines", Repeat("i" + Repeat("word ", 40) + "\r\n1L\t/l\th\t70\r\n", 200)},
        {"dot lines", Repeat(".\n1D\t/d\th\t70\n", 700) + "."},
        {"empty lines", std::string(3000, '\n') + "1Last\t/l\th\t70\n"},
    };
    for (auto& shape : shapes) ExpectSharedAsAlone(MenuRows(shape.response, 36), shape.name);
}

// Rows that note how far this copy of them has laid out.
template <class Rows>
class Noted : public Rows {
public:
    using Rows::Rows;
    RowPlace after(const RowPlace& place) const override
    {
        furthest = std::max(furthest, place);
        return Rows::after(place);
    }
    RowSource::Run skim(const RowPlace& from, long long rows) const override
    {
        furthest = std::max(furthest, from);
        return Rows::skim(from, rows);
    }
    mutable RowPlace furthest;
};

// This thread lays out no row past the first part, whose start is the first
// line start after a quarter of the page.
TEST(RowIndex, LaysOutOnlyTheFirstPartItself)
{
    std::string text = Repeat("line of text\n", 4000), menu = Repeat("1Link\t/l\th\t70\r\n", 4000);
    Noted<TextRows> text_rows(text, 20);
    Noted<MenuRows> menu_rows(menu, 36);
    for (const RowSource* rows : {(const RowSource*)&text_rows, (const RowSource*)&menu_rows}) {
        RowIndex shared(*rows);
        ASSERT_TRUE(shared.finish(Never, 4, 1));
        EXPECT_EQ(shared.count(), 4000 + (rows == &menu_rows));
    }
    EXPECT_LE(text_rows.furthest.at, text.size() / 4);
    EXPECT_LE(menu_rows.furthest.at, menu.size() / 4);
}

// A row of endless marks laid out by another part is drawn as it was laid
// out there, not measured again.
TEST(RowIndex, ALongRowLaidOutInAnotherPartIsKept)
{
    std::string marks = "a";
    for (int n = 0; n < 40000; ++n) marks += "\xcc\x81";
    std::string text = Repeat("line\n", 20000) + marks + "\n" + Repeat("line\n", 10);
    TextRows rows(text, 20);
    RowIndex shared(rows);
    ASSERT_TRUE(shared.finish(Never, 2, 1));
    const ShownRows::Row* kept = rows.longRow(shared.place(20001));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->sent, SafeText(marks));
    EXPECT_EQ(kept->cells, 1);
    EXPECT_EQ(rows.longRow(shared.place(20000)), nullptr);
}
