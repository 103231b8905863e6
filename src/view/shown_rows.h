// The rows of the page last drawn, as they were sent to the terminal: a row
// drawn again costs nothing, however many bytes its line holds (a line of
// endless marks is measured when it is first shown, not at every key).
#pragma once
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
    // The row at place: as drawn before when it was, else made of text(),
    // the row's own text, sent after margin.
    template <class Text>
    const Row& add(const ShownRows& before, const RowPlace& place, std::string_view margin, Text text)
    {
        for (const Row& row : before.rows)
            if (row.place == place) return rows.emplace_back(row);
        std::string_view own = text();
        std::string sent = margin.empty() ? SafeText(own) : SafeText(std::string(margin) += own);
        return rows.emplace_back(Row{place, std::move(sent), TextWidth(own)});
    }
    void clear() { rows.clear(); }

private:
    std::vector<Row> rows;
};
