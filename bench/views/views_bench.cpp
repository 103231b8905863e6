// The viewers' work on large generated resources, without the terminal: the
// splitting of a 64 MiB text and of 64 MiB of 4-byte lines, the conversion
// of an 8 MiB HTML page, the reading of a 100,000-item menu, and one page of
// lines at either end.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "ui/frame.h"
#include "term/memory_screen.h"
#include "view/html.h"
#include "view/menu.h"
#include "view/text.h"

static const size_t MiB = 1 << 20;

// Built on the first call and kept for the rest of the run, so every benchmark that asks for it
// shares one copy. The fixed seed makes the generator give the same sequence each time, which
// keeps results comparable between runs.
static const std::string& BigText()
{
    static std::string text = [] {
        std::mt19937 random(1);
        const char* words[] = {"gopher", "marten", "tallow", "burrow", "xxxxxxxxxxxx"};
        std::string out;
        while (out.size() < 64 * MiB) {
            // Out of ten kinds, 0 to 2 give 2 words, 3 to 8 give 12 and 9 gives 200. Two words
            // take at most 26 columns and fit a 78-column line, while 200 words take at least 1400
            // and must wrap many times.
            unsigned kind = random() % 10, n = kind < 3 ? 2 : kind < 9 ? 12 : 200;
            if (random() % 3 == 0) out += '\t';
            for (unsigned k = 0; k < n; ++k) out += std::string(words[random() % 5]) + " ";
            out += "\r\n";
        }
        return out;
    }();
    return text;
}

static const std::string& BigPage()
{
    static std::string page = [] {
        std::mt19937 random(2);
        const char* pieces[] = {"<p>", "<b>bold</b>", "&amp;", "&lt;", "&nbsp;", "&amp;amp;",
                                "<a href=\"x\">link</a>", "<br>", "<tr><td>cell</td>"};
        std::string out = "<html><head><title>Bench</title></head><body>\n";
        while (out.size() < 8 * MiB) {
            out += pieces[random() % 9];
            // One piece in three is followed by 40 spaces instead of one, so that the collapsing
            // of spaces has long runs to work on.
            out += std::string(random() % 3 == 0 ? 40 : 1, ' ');
            out += "words of text words of text ";
        }
        return out + "</body></html>\n";
    }();
    return page;
}

static const std::string& BigMenu()
{
    static std::string menu = [] {
        std::string out;
        // Multiples of 3 become information lines: 0, 3 and so on to 99999, which makes 33,334 of
        // them against 66,666 documents.
        for (int n = 0; n < 100000; ++n)
            out += n % 3 ? "0Document number " + std::to_string(n) + "\t/doc/" +
                               std::to_string(n) + "\tlocalhost\t70\r\n"
                         : "iInformation line number " + std::to_string(n) + "\t\tnull.host\t1\r\n";
        return out + ".\r\n";
    }();
    return menu;
}

static void SplitText(benchmark::State& state)
{
    const std::string& text = BigText();  // made before the timing
    for (auto _ : state) benchmark::DoNotOptimize(SplitTextLines(text, 78).count());
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(SplitText)->Unit(benchmark::kMillisecond);

// The most display lines a text can hold but for empty ones: 4-byte lines.
static void SplitShortLines(benchmark::State& state)
{
    std::string text;
    // 64 MiB / 4 gives 16,777,216 lines, appended before the timed loop so that only the splitting
    // is measured.
    for (size_t n = 0; n < 64 * MiB / 4; ++n) text += "abc\n";
    for (auto _ : state) benchmark::DoNotOptimize(SplitTextLines(text, 78).count());
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(SplitShortLines)->Unit(benchmark::kMillisecond);

static void ConvertPage(benchmark::State& state)
{
    MemoryScreen screen(80, 25);
    Term = &screen;
    UpdateScreenSize();
    const std::string& page = BigPage();
    for (auto _ : state) benchmark::DoNotOptimize(ConvertHtml(page).size());
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(ConvertPage)->Unit(benchmark::kMillisecond);

static void ReadBigMenu(benchmark::State& state)
{
    const std::string& menu = BigMenu();
    // 76 is the line width of an 80-column screen, four columns less than the screen.
    for (auto _ : state) benchmark::DoNotOptimize(ReadMenu(menu, 76).count());
    state.SetBytesProcessed(state.iterations() * menu.size());
}
BENCHMARK(ReadBigMenu)->Unit(benchmark::kMillisecond);

// The lines of one page from the first line (0) or ending at the last (1).
static void TextPage(benchmark::State& state)
{
    // Static, because the library may call this function several times and for both arguments; the
    // 64 MiB are split once, outside the timing.
    static TextLines lines = SplitTextLines(BigText(), 78);
    // Lines count from 1 and the loop takes 22 of them, so with 1000 lines top is 979 and the last
    // one read is 1000.
    long long top = state.range(0) ? lines.count() - 21 : 1;
    for (auto _ : state)
        for (long long n = top; n < top + 22; ++n) benchmark::DoNotOptimize(lines.line(n));
}
BENCHMARK(TextPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void MenuPage(benchmark::State& state)
{
    static Menu menu = ReadMenu(BigMenu(), 76);
    long top = state.range(0) ? menu.count() - 21 : 1;
    // Each pass fetches the entry and builds its display text again, so both costs are in the
    // measured time.
    for (auto _ : state)
        for (long n = top; n < top + 22; ++n)
            benchmark::DoNotOptimize(DisplayText(menu.entry(n), 76));
}
BENCHMARK(MenuPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
