// The lazy row index: marks, laying out, and finding rows again.
#include "view/rows.h"

#include <algorithm>

RowIndex::RowIndex(const RowSource& source) : rows(&source), reached(source.first())
{
    marks.push_back({1, reached, 0});
    finished = source.ends(reached);
}

bool RowIndex::extend(long long more)
{
    while (!finished && more > 0) {
        const Mark& last = marks.back();
        if (total + 1 - last.row >= MarkedRows || reached.at - last.place.at >= MarkedBytes)
            marks.push_back({total + 1, reached, flags});
        long long room = std::min(more, marks.back().row + MarkedRows - 1 - total);
        RowSource::Run run = rows->skim(reached, room);
        if (run.rows == 0) run = {1, rows->flagged(reached), rows->after(reached)};
        total += run.rows;
        flags += run.flagged;
        more -= run.rows;
        reached = run.next;
        finished = rows->ends(reached);
    }
    return finished;
}

size_t RowIndex::markOf(long long n) const
{
    auto after = std::upper_bound(marks.begin(), marks.end(), n,
                                  [](long long row, const Mark& m) { return row < m.row; });
    return size_t(after - marks.begin()) - 1;
}

long long RowIndex::blockEnd(size_t k) const
{
    return k + 1 < marks.size() ? marks[k + 1].row : total + 1;
}

RowPlace RowIndex::place(long long n) const
{
    const Mark& mark = marks[markOf(n)];
    RowPlace at = mark.place;
    for (long long row = mark.row; row < n; ++row) at = rows->after(at);
    return at;
}

RowPlace RowIndex::next(long long n, const RowPlace& at) const
{
    if (n >= total) return reached;
    // A mark holds the place after a row too long to be laid out again.
    const Mark& mark = marks[markOf(n + 1)];
    return mark.row == n + 1 ? mark.place : rows->after(at);
}

long long RowIndex::rowAt(const RowPlace& wanted) const
{
    if (total == 0) return 1;
    auto after = std::upper_bound(marks.begin(), marks.end(), wanted,
                                  [](const RowPlace& p, const Mark& m) { return p < m.place; });
    if (after == marks.begin()) return 1;
    const Mark& mark = *(after - 1);
    long long n = mark.row;
    for (RowPlace at = mark.place; n < total && (at = next(n, at)) <= wanted;) ++n;
    return n;
}

long long RowIndex::firstFlagged(size_t k, long long from) const
{
    RowPlace at = marks[k].place;
    for (long long n = marks[k].row, end = blockEnd(k); n < end; at = next(n, at), ++n)
        if (n >= from && rows->flagged(at)) return n;
    return 0;
}

long long RowIndex::lastFlagged(size_t k, long long to) const
{
    long long found = 0;
    RowPlace at = marks[k].place;
    for (long long n = marks[k].row, end = std::min(blockEnd(k), to + 1); n < end;
         at = next(n, at), ++n)
        if (rows->flagged(at)) found = n;
    return found;
}

long long RowIndex::flaggedAfter(long long n) const
{
    if (n >= total) return 0;
    size_t k = markOf(n + 1);
    if (long long found = firstFlagged(k, n + 1)) return found;
    if (k + 1 == marks.size()) return 0;
    // The first mark with more flagged rows before it than k + 1 follows the
    // block that holds the next one.
    long long before = marks[k + 1].flagged;
    auto later = std::upper_bound(marks.begin() + k + 1, marks.end(), before,
                                  [](long long f, const Mark& m) { return f < m.flagged; });
    if (later != marks.end()) return firstFlagged(size_t(later - marks.begin()) - 1, 0);
    return flags > before ? firstFlagged(marks.size() - 1, 0) : 0;
}

long long RowIndex::flaggedBefore(long long n) const
{
    if (n <= 1) return 0;
    size_t k = markOf(std::min(n - 1, total));
    if (long long found = lastFlagged(k, n - 1)) return found;
    // The last mark before k that has fewer flagged rows before it than k.
    auto first = std::lower_bound(marks.begin(), marks.begin() + k, marks[k].flagged,
                                  [](const Mark& m, long long f) { return m.flagged < f; });
    if (first == marks.begin()) return 0;
    return lastFlagged(size_t(first - marks.begin()) - 1, total);
}
