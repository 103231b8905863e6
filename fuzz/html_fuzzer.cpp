// HTML pages as a server sends them: the nine passes against the same passes
// written out plainly (whole-text search and replace), and no two spaces
// side by side once the spaces are collapsed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/url.h"
#include "fuzz_screen.h"
#include "naive_html.h"
#include "view/html.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CheckingScreen& screen = UseFuzzScreen(80, 25);
    (void)screen;
    std::string_view page(reinterpret_cast<const char*>(data), size);
    std::string text = ConvertHtml(page);
    // Blanked "&nbsp;" are the only spaces left side by side; one can also form
    // where the control codes between its letters are dropped.
    std::string shown;
    for (char c : page)
        if ((unsigned char)c >= 32 || c == '\t' || c == '\r' || c == '\n') shown += c;
    if (NaiveLower(shown).find("nbsp") == std::string::npos)
        Require(text.find("  ") == std::string::npos, "no two spaces side by side");
    if (size <= 2048) {
        auto collapsed = [](const std::string& t) {
            Require(t.find("  ") == std::string::npos, "no two spaces side by side after pass 8");
        };
        Require(text == NaiveConvert(page, collapsed), "the passes as written out plainly");
    }
    return 0;
}
