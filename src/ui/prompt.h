// Everything the user types: the address bar prompt, the query and download
// dialogs, and the line input field they share.
#pragma once
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

// What EditField returns when the user presses Escape.
inline const std::string EscapeText = "\x1b";

// The shell's questions to the user of a viewer, asked over the page shown:
// whether the user really quits (true for yes), and, as the user follows a
// locator, what it needs before its fetch (the words of a search, the name
// of a download), so that its dialog stands over the page it was chosen on.
class QuitQuestion {
public:
    using Following = std::function<void(const std::string& locator)>;
    template <class Quits, class = std::enable_if_t<
                               !std::is_same_v<std::decay_t<Quits>, QuitQuestion> &&
                               std::is_invocable_r_v<bool, Quits&>>>
    QuitQuestion(Quits asks, Following follows = {})
        : quits(std::move(asks)), following(std::move(follows))
    {
    }
    bool operator()() const { return quits(); }
    // The viewer is about to leave its page for locator.
    void follow(const std::string& locator) const
    {
        if (following) following(locator);
    }

private:
    std::function<bool()> quits;
    Following following;
};

// Draws what surrounds a field again, at the size taken after a resize,
// and gives the field's new row and column.
using FieldRedraw = std::function<void(int& row, int& col)>;

std::string EditField(int row, int col, int width, int fg, int bg, std::string initial,
                      const FieldRedraw& redraw = {});

enum class PromptOutcome {
    Entered,    // Enter on a text that is not empty
    Cancelled,  // Tab, while a page is shown (current not empty)
    Quit,       // Escape, and quits said yes
};
struct PromptResult {
    PromptOutcome outcome;
    std::string text;  // Entered: what was typed; Cancelled: current
};
// current: the locator of the page shown, "" when none is.
PromptResult AskForURL(std::string initial, const std::string& current, const QuitQuestion& quits);
std::string AskQuery();
std::string AskDownloadFileName();
