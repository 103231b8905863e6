// The text reader, whose view the HTML page also uses.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "view/rows.h"
#include "view/shown_rows.h"
#include "view/viewer.h"

// How a text is cut into display lines of a width: tabs become 8 spaces,
// other control codes vanish, a line feed ends a line, a last line "." is
// the end mark; long lines break as WrapNextLine does. A row's place is
// where it starts in the text (at) and the spaces of a tab there it shows
// no more (piece).
class TextRows : public RowSource {
public:
    TextRows(std::string_view text, int width);
    RowPlace first() const override;
    bool ends(const RowPlace& place) const override { return place.at >= text.size(); }
    RowPlace after(const RowPlace& place) const override;
    Run skim(const RowPlace& from, long long rows) const override;
    uint64_t size() const override { return text.size(); }
    RowPlace lineAfter(uint64_t at) const override;
    std::unique_ptr<RowSource> copy() const override { return std::make_unique<TextRows>(*this); }
    // The display line at place, its bytes in the text or in buffer.
    std::string_view line(const RowPlace& place, std::string& buffer) const;
    // The row at place as it is drawn, where its display line holds more
    // bytes than a mark of the index stands for and has been laid out: such
    // a row (a line of endless marks) is measured once. Null for others.
    const ShownRows::Row* longRow(const RowPlace& place) const;
    int width() const { return cut; }

private:
    RowPlace nextPlace(const RowPlace& place) const;
    bool cleanLine(size_t pos, std::string_view& line, size_t& next) const;
    Run skimLines(size_t start, long long rows) const;
    void keep(size_t pos, std::string_view line) const;  // a long row as it is drawn
    std::string_view text;
    int cut;
    // The long rows laid out, shared by the copies that lay out other parts.
    struct LongRows {
        std::mutex lock;
        std::map<uint64_t, ShownRows::Row> rows;
    };
    std::shared_ptr<LongRows> long_rows = std::make_shared<LongRows>();
};

// The display lines of a text cut to a width, laid out a stretch at a time.
class TextLines {
public:
    TextLines(std::string_view text, int width);
    TextLines(const TextLines& other);
    TextLines& operator=(const TextLines& other);

    long long count() const { return index.count(); }
    bool done() const { return index.done(); }
    long long knownCount() const { return index.knownCount(); }
    // Lays out up to lines more lines; true when the text is all laid out.
    bool extend(long long lines) { return index.extend(lines); }
    bool finish(const std::function<bool()>& stop) { return index.finish(stop); }
    std::string line(long long n) const;  // n from 1 to count()
    const TextRows& source() const { return rows; }
    const RowIndex& rowIndex() const { return index; }

private:
    TextRows rows;
    RowIndex index;
};

TextLines SplitTextLines(std::string_view text, int width);

// The reader's top line after a key: moved, then held between 1 and the
// first line of the last full page.
long long MovedTop(const std::string& key, long long top, long long count, int rows);
std::string FileSizeText(int64_t bytes);  // "File size: 1.50 KiB"

// The reader's view of a text, the status line giving the size of the page
// fetched, until the user chooses where to go.
ViewerChoice ViewText(std::string_view text, int64_t fetched, const std::string& here,
                      double opened, const QuitQuestion& quits);
// page: the text's bytes; here: its locator.
ViewerChoice ReadText(std::string_view page, const std::string& here, const QuitQuestion& quits);
