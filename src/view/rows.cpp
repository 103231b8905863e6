// The lazy row index: marks, laying out, and finding rows again.
#include "view/rows.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "common/thread.h"

namespace {

const RowPlace Nowhere{~uint64_t(0), ~uint64_t(0)};  // after every row
const long long Stretch = RowIndex::MarkedRows * 64;

}  // namespace

RowIndex::RowIndex(const RowSource& source) : RowIndex(source, source.first()) {}

RowIndex::RowIndex(const RowSource& source, const RowPlace& from) : rows(&source), reached(from)
{
    marks.push_back({1, reached, 0});
    finished = source.ends(reached);
}

bool RowIndex::extend(long long more)
{
    layOut(more, Nowhere);
    return finished;
}

bool RowIndex::layOut(long long more, const RowPlace& until)
{
    while (!finished && more > 0 && reached < until) {
        const Mark& last = marks.back();
        if (total + 1 - last.row >= MarkedRows || reached.at - last.place.at >= MarkedBytes)
            marks.push_back({total + 1, reached, flags});
        long long room = std::min(more, marks.back().row + MarkedRows - 1 - total);
        RowSource::Run run = rows->skim(reached, room);
        // Up to a part's end one row at a time, so as to stop where it starts.
        if (run.rows == 0 || run.next > until)
            run = {1, rows->flagged(reached), rows->after(reached)};
        total += run.rows;
        flags += run.flagged;
        more -= run.rows;
        reached = run.next;
        finished = rows->ends(reached);
    }
    return finished || reached >= until;
}

void RowIndex::append(RowIndex& part)
{
    // Taken one at a time, so that the page's marks are not held twice.
    for (; !part.marks.empty(); part.marks.pop_front()) {
        const Mark& m = part.marks.front();
        marks.push_back({total + m.row, m.place, flags + m.flagged});
    }
    total += part.total;
    flags += part.flags;
    reached = part.reached;
    finished = part.finished;
}

// Those the program may run on, not all the machine has.
int RowIndex::Cores()
{
    cpu_set_t cpus;
    return std::clamp(sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1, 1, 8);
}

namespace {

// Rows laid out on a thread of their own from a line start up to the start
// of the part after them.
class Part {
public:
    Part(const RowSource& page, const RowPlace& start)
        : from(start), source(page.copy()), rows(*source, start)
    {
    }
    ~Part()
    {
        quit = true;
        if (thread.joinable()) thread.join();
    }
    bool start(const RowPlace& end)
    {
        until = end;
        return StartThread(thread, [this] { run(); });
    }
    // The rows once laid out; null when stop says to stop first.
    RowIndex* wait(const std::function<bool()>& stop)
    {
        std::unique_lock held(lock);
        while (!ended.wait_for(held, std::chrono::milliseconds(20), [this] { return done; })) {
            held.unlock();
            if (stop()) return nullptr;
            held.lock();
        }
        held.unlock();
        thread.join();
        if (failed) std::rethrow_exception(failed);
        return &rows;
    }
    const RowPlace from;

private:
    void run()
    {
        try {
            while (!quit && !rows.layOut(Stretch, until)) {}
        } catch (...) {
            failed = std::current_exception();
        }
        std::lock_guard held(lock);
        done = true;
        ended.notify_one();
    }
    std::unique_ptr<RowSource> source;
    RowIndex rows;
    RowPlace until = Nowhere;
    std::atomic<bool> quit{false};
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failed;
    std::thread thread;
};

}  // namespace

bool RowIndex::finish(const std::function<bool()>& stop, int parts, uint64_t least)
{
    // The rest cut at the first line start after each share of it.
    uint64_t rest = rows->size() > reached.at ? rows->size() - reached.at : 0;
    uint64_t shares = std::min<uint64_t>(std::max(parts, 1), rest / std::max<uint64_t>(least, 1));
    std::deque<Part> beside;
    for (uint64_t k = 1; k < shares; ++k) {
        RowPlace start = rows->lineAfter(reached.at + rest / shares * k);
        if (rows->ends(start) || !((beside.empty() ? reached : beside.back().from) < start)) break;
        beside.emplace_back(*rows, start);
    }
    for (size_t k = 0; k < beside.size(); ++k) {
        if (beside[k].start(k + 1 < beside.size() ? beside[k + 1].from : Nowhere)) continue;
        while (beside.size() > k) beside.pop_back();  // what no thread lays out is laid out here
    }
    // Each part is taken where this thread's rows reach its start.
    for (Part& part : beside) {
        while (!layOut(Stretch, part.from))
            if (stop()) return false;
        RowIndex* laid = part.wait(stop);
        if (!laid) return false;
        if (reached == part.from) append(*laid);
    }
    while (!layOut(Stretch, Nowhere))
        if (stop()) return false;
    return true;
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
