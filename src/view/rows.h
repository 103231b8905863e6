// The one lazy index of a viewer's rows, which the menu browser and the text
// reader both stand on. A viewer supplies how its bytes are cut into rows (a
// RowSource); the index lays them out a stretch at a time and keeps a mark
// every MarkedRows rows, and after every MarkedBytes bytes, so a page costs
// a small part of its size whatever the shape of its lines, and a row is
// found again from the mark before it. Asked to lay out all, it shares the
// rest out at line starts among threads. It may include nothing but the
// standard library and common/thread.h.
#pragma once
#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>

// Where a row starts: at, a place in the page; piece, what the viewer needs
// besides (how far into the shown text of the line there). Places grow with
// the rows.
struct RowPlace {
    uint64_t at = 0, piece = 0;
    auto operator<=>(const RowPlace&) const = default;
};

// How a viewer's bytes are cut into rows.
class RowSource {
public:
    // Rows passed at once, and how many of them are flagged (a menu's links).
    struct Run {
        long long rows = 0, flagged = 0;
        RowPlace next;
    };
    virtual ~RowSource() = default;
    virtual RowPlace first() const = 0;
    // Whether no row starts at place: the page is all laid out.
    virtual bool ends(const RowPlace& place) const = 0;
    // Where the row after the one at place starts.
    virtual RowPlace after(const RowPlace& place) const = 0;
    virtual bool flagged(const RowPlace&) const { return false; }
    // Up to rows rows from place at once, where the viewer finds them faster
    // than one at a time; none where the line at place needs laying out.
    virtual Run skim(const RowPlace& from, long long) const { return {0, 0, from}; }
    // The bytes of the page.
    virtual uint64_t size() const = 0;
    // Where the first line that starts at byte at or after it starts (a
    // place that ends when none does): the rows before it have no say in
    // those from there on.
    virtual RowPlace lineAfter(uint64_t at) const = 0;
    // A source of the same rows for another thread.
    virtual std::unique_ptr<RowSource> copy() const = 0;
};

class RowIndex {
public:
    static constexpr long long MarkedRows = 256;
    static constexpr uint64_t MarkedBytes = 1 << 16;
    // A count a move may go to while the page is not all laid out.
    static constexpr long long Unbounded = std::numeric_limits<long long>::max() / 4;

    explicit RowIndex(const RowSource& source);
    // The rows from from on, the start of a line.
    RowIndex(const RowSource& source, const RowPlace& from);
    // A copy or a move indexes the rows of another source of the same page.
    void use(const RowSource& source) { rows = &source; }

    long long count() const { return total; }
    bool done() const { return finished; }
    // The row count once all is laid out, else Unbounded.
    long long knownCount() const { return finished ? total : Unbounded; }
    // Lays out up to more rows more; true when the page is all laid out.
    bool extend(long long more);
    // The same but no row from until on: true when the page is all laid out
    // or until reached.
    bool layOut(long long more, const RowPlace& until);
    // Lays out the rest, shared out at line starts among up to parts
    // threads (this one among them) in parts of least bytes or more, until
    // stop, asked between stretches, says to stop: true when all is laid
    // out. What this thread laid out stays when stopped.
    bool finish(const std::function<bool()>& stop, int parts = Cores(), uint64_t least = 1 << 20);
    static int Cores();  // the threads a page is laid out on at most
    RowPlace place(long long n) const;  // n from 1 to count()
    // The place of row n + 1, given that of row n.
    RowPlace next(long long n, const RowPlace& place) const;
    // The last row that starts at place or before; 1 when none is laid out.
    long long rowAt(const RowPlace& place) const;
    // The first flagged row after row n, the last before it; 0 when no
    // flagged row there is laid out.
    long long flaggedAfter(long long n) const;
    long long flaggedBefore(long long n) const;
    long long flaggedCount() const { return flags; }
    // Where the row laid out next starts.
    const RowPlace& frontier() const { return reached; }

private:
    void append(RowIndex& part);  // takes the rows of a part that starts where these end
    struct Mark {
        long long row;
        RowPlace place;
        long long flagged;  // flagged rows before it
    };
    size_t markOf(long long n) const;  // the last mark at row n or before
    long long blockEnd(size_t k) const;  // the row after mark k's rows
    // The first (or last) flagged row of mark k's rows from row (to row) n.
    long long firstFlagged(size_t k, long long from) const;
    long long lastFlagged(size_t k, long long to) const;

    const RowSource* rows;
    std::deque<Mark> marks;  // no copy of them all as they grow
    long long total = 0, flags = 0;
    RowPlace reached;  // of the row laid out next
    bool finished = false;
};
