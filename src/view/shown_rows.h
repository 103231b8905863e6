// The rows of the pages last drawn, as they were sent to the terminal: a row
// drawn again costs nothing, however many bytes its line holds, so a line of
// endless marks is measured when it is first shown, not at every key.
#pragma once
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "term/terminal.h"
#include "view/rows.h"

class ShownRows {
public:
    struct Row {
        RowPlace place;
        std::string sent;  // as WriteText sends it
        int cells;         // of the row's own text
    };
    // The rows added so far become those of the page before.
    void newPage() { before = std::exchange(rows, {}); }
    // The row at place: as drawn before when it was, else made of text(),
    // the row's own text, sent after margin.
    template <class Text>
    const Row& add(const RowPlace& place, std::string_view margin, Text text)
    {
        for (const Row& row : before)
            if (row.place == place) return rows.emplace_back(row);
        for (const Row& row : long_rows)
            if (row.place == place) return rows.emplace_back(row);
        std::string_view own = text();
        std::string sent = margin.empty() ? SafeText(own) : SafeText(std::string(margin) += own);
        Row& row = rows.emplace_back(Row{place, std::move(sent), TextWidth(own)});
        if (own.size() > LongRow) {
            long_rows.push_back(row);
            if (long_rows.size() > LongRowsKept) long_rows.pop_front();
        }
        return row;
    }
    // A row made before.
    const Row& add(const Row& made) { return rows.emplace_back(made); }
    void clear() { rows.clear(), before.clear(), long_rows.clear(); }

private:
    static constexpr size_t LongRow = 1 << 12, LongRowsKept = 8;
    std::vector<Row> rows, before;
    std::deque<Row> long_rows;  // the last rows of many bytes drawn, on any page
};
