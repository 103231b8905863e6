/*
 * Turns the stages of a fetch into text, as boxes in the window or as plain lines in batch mode.
 * Both reporters take their wording for connecting and waiting from the same helpers. The window
 * one also remembers whether the window is too small: reading keys updates that, and the next text
 * is then kept instead of shown. ended() must follow the fetch to close the box and reset this
 * state.
 */
#include "shell/report.h"

#include <cstdio>
#include <utility>

#include "term/terminal.h"
#include "ui/message.h"
#include "ui/wait.h"

namespace {

std::string AmountText(int64_t bytes)
{
    static const struct {
        int64_t unit;
        const char* name;
    } Units[] = {{1073741824, " GiB"}, {1048576, " MiB"}, {1024, " KiB"}};
    char text[64];
    for (const auto& u : Units) {
        // A unit is used only above its own size: 1024 stays "1024 bytes", while 1536 becomes
        // "1.50 KiB".
        if (bytes <= u.unit) continue;
        std::snprintf(text, sizeof text, "%.2f%s", double(bytes) / double(u.unit), u.name);
        return text;
    }
    return std::to_string(bytes) + " bytes";
}

std::string ConnectingText(const std::string& address) { return "Connecting to " + address + "..."; }
std::string WaitingText(const std::string& address)
{
    return "Waiting for data from " + address + "...";
}

}  // namespace

void WindowReport::show(const std::string& text)
{
    if (too_small) box.keep(text);
    else box.show(text);
}

void WindowReport::resolving() { show("Resolving..."); }
void WindowReport::connecting(const std::string& address) { show(ConnectingText(address)); }
void WindowReport::waiting(const std::string& address) { show(WaitingText(address)); }
void WindowReport::proxyLine(const std::string& line) { WriteText("& " + line, true); }
void WindowReport::progress(int64_t bytes) { show(ProgressText(bytes)); }
void WindowReport::tell(std::string_view text, int wait) { ShowMessage(text, wait); }

// The other keys pressed meanwhile are dropped; a resize is followed at
// once, the box drawn again at the new size, and the fetch goes on while
// the window is too small.
bool WindowReport::escapePressed()
{
    // The key is read on the left of the ||, so the keys after an Escape are still taken from the
    // queue.
    bool escape = false;
    while (KeyPending()) escape = PendingKeyMeanwhile(too_small) == KeyEscape || escape;
    return escape;
}

std::vector<int> WindowReport::keyboard() { return KeyWakers(); }

void WindowReport::ended()
{
    box.close();
    if (std::exchange(too_small, false)) WaitUntilBigEnough();
}

void LineReport::resolving() { WriteText("Resolving...", true); }
void LineReport::connecting(const std::string& address) { WriteText(ConnectingText(address), true); }
void LineReport::waiting(const std::string& address) { WriteText(WaitingText(address), true); }
void LineReport::proxyLine(const std::string& line) { WriteText("& " + line, true); }
void LineReport::tell(std::string_view text, int /*wait*/) { WriteText(text, true); }

void LineReport::requested(const std::string& selector)
{
    WriteText("Downloading \"" + selector + "\"...", true);
    Term->flush();
}

std::string ProgressText(int64_t bytes)
{
    // Padding, then cutting, keeps the width constant: "[0 bytes]" gains four spaces, and
    // "[1023.99 MiB]" fills all 13 characters.
    std::string field = ("[" + AmountText(bytes) + "]" + std::string(11, ' ')).substr(0, 13);
    return "Downloading... " + field;
}
