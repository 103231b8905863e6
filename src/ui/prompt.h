// Everything the user types: the address bar prompt, the query and download
// dialogs, and the line input field they share.
#pragma once
#include <functional>
#include <string>

// What EditField returns when the user presses Escape.
inline const std::string EscapeText = "\x1b";

// The shell's question whether the user really quits: true for yes.
using QuitQuestion = std::function<bool()>;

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
