// The line input field, the address bar prompt and the query and download
// dialogs. Editing only appends and removes at the end.
#include "ui/prompt.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ui/frame.h"
#include "ui/message.h"
#include "term/terminal.h"
#include "ui/wait.h"

enum { DialogWidth = 40, DialogText = 36 };

// An ordinary byte, or one whole UTF-8 character typed or pasted.
static bool IsPrintable(const std::string& key)
{
    if (key.size() == 1) return (unsigned char)key[0] > 31;
    return !key.empty() && CharacterLength(key, 0) == key.size();
}

// The start of the last character of text, with the zero-width characters
// that follow it.
static size_t LastCellStart(std::string_view text)
{
    size_t last = 0;
    for (size_t i = 0; i < text.size(); i += NextCell(text, i).bytes) last = i;
    return last;
}

// Typing appends, Backspace removes the last character; true when the key
// was one of those two.
static bool ApplyEditKey(std::string& text, const std::string& key)
{
    if (IsPrintable(key)) {
        text += key;
    } else if (key == KeyBackspace) {
        text.erase(LastCellStart(text));
    } else if (IsPaste(key)) {
        text += key.substr(KeyPaste.size());
    } else {
        return false;
    }
    return true;
}

// The end of a text that is too long for its field stays visible.
static std::string TailOf(const std::string& text, int width)
{
    return text.substr(CellSuffix(text, std::max(width, 0)));
}

static void DrawField(int row, int col, int width, int fg, int bg, const std::string& text)
{
    MoveCursor(row, col, Cursor::Show);
    SetColors(fg, bg);
    WriteAt(row, col, std::string(std::max(width, 0), ' '));
    bool fits = TextWidth(text) <= width;
    WriteAt(row, col, fits ? text : "..." + TailOf(text, width - 3));
}

// The keys that arrived together, in order: an input method's word, a
// paste the terminal does not bracket, keys typed while the field was drawn.
// In such a burst Enter, Tab and Escape are text, not commands, unless
// they come last.
static std::vector<std::string> NextKeys()
{
    std::vector<std::string> keys = WaitForKeys();
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        if (keys[i] == KeyEnter || keys[i] == KeyTab || keys[i] == KeyEscape) keys[i].clear();
    return keys;
}

std::string EditField(int row, int col, int width, int fg, int bg, std::string initial,
                      const FieldRedraw& redraw)
{
    std::string text = std::move(initial);
    ShownLayer field([&] {
        if (redraw) redraw(row, col);
        DrawField(row, col, width, fg, bg, text);
    });
    DrainKeys();  // keys typed before the field was there are not for it
    for (;;) {
        DrawField(row, col, width, fg, bg, text);
        for (auto& key : NextKeys()) {
            if (key == KeyEnter) return text;
            if (key == KeyEscape) return EscapeText;
            ApplyEditKey(text, key);
        }
    }
}

// The locator being edited over the address bar where the locator stands, dots after
// it; the cursor stays right after the shown text.
static void DrawAddressField(const std::string& text)
{
    Layout at = ScreenLayout();
    int row = at.address, col = at.addressCol, width = at.addressWidth;
    MoveCursor(row, col, Cursor::Show);
    int shown = TextWidth(text);
    if (shown > width) {
        SetColors(AddressDimFg, AddressBg);
        WriteAt(row, col, "...");
        std::string tail = TailOf(text, width - 3);
        shown = 3 + TextWidth(tail);
        SetColors(AddressFg, AddressBg);
        WriteAt(row, col + 3, tail + std::string(std::max(width - shown, 0), ' '));
    } else {
        SetColors(AddressFg, AddressBg);
        WriteAt(row, col, text);
        SetColors(AddressDimFg, AddressBg);
        WriteAt(row, col + shown, RepeatText(".", width - shown));
    }
    MoveCursor(row, col + std::max(shown, 0), Cursor::Keep);
}

PromptResult AskForURL(std::string initial, const std::string& current, const QuitQuestion& quits)
{
    std::string text = std::move(initial);
    ShownLayer field([&] { DrawAddressField(text); });
    Pause(1);
    DrainKeys();  // keys typed before the prompt was there are not for it
    for (;;) {
        DrawAddressField(text);
        for (auto& key : NextKeys()) {
            if (ApplyEditKey(text, key)) continue;
            if (key == KeyTab && !current.empty()) return {PromptOutcome::Cancelled, current};
            if (key == KeyEscape && quits()) return {PromptOutcome::Quit, text};
            if (key == KeyEnter && !text.empty()) return {PromptOutcome::Entered, text};
        }
    }
}

// The dialogs' box in the middle of the screen, and the column and row of
// its top-left corner.
static void DrawDialog(int lines, int& top, int& left)
{
    Layout at = ScreenLayout();
    top = at.rows / 2 - 5;
    left = at.cols / 2 - 19;
    DrawBox(top, left, DialogWidth - 2, lines);
}

static void DrawQueryDialog(int& row, int& col)
{
    int top, left;
    DrawDialog(3, top, left);
    SetColors(BoxTextFg, BoxBg);
    WriteAt(top + 1, left + 2, "Enter a query...                    ");
    row = top + 3, col = left + 2;
}

std::string AskQuery()
{
    int row, col;
    DrawQueryDialog(row, col);
    return EditField(row, col, DialogText, QueryFieldFg, QueryFieldBg, "",
                     DrawQueryDialog);
}

static std::string WorkingDirectory()
{
    char* path = getcwd(nullptr, 0);
    std::string dir = path ? path : "";
    free(path);
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

static void DrawDownloadDialog(int& row, int& col)
{
    int top, left;
    DrawDialog(6, top, left);
    WriteAt(top, left + 10, "[ Download a file ]");
    static const char* const lines[] = {
        "The selected file type is not       ",
        "supported natively by Tallowmarten. ",
        "Please enter the filename to which  ",
        "the file will be downloaded.        ",
        "(Press the <ESCAPE> key to abort)   ",
    };
    SetColors(BoxTextFg, BoxBg);
    for (int k = 0; k < 5; ++k) WriteAt(top + 1 + k, left + 2, lines[k]);
    row = top + 6, col = left + 2;
}

std::string AskDownloadFileName()
{
    int row, col;
    DrawDownloadDialog(row, col);
    return EditField(row, col, DialogText, DownloadFieldFg, DownloadFieldBg, WorkingDirectory(),
                     DrawDownloadDialog);
}
