/*
 * Turns the stages of a fetch into messages for the user, and its outcome into what the shell does
 * next. FetchForStep picks a watcher by BatchMode and hands it to FetchResource, which reports
 * through the FetchWatch interface. State passes between calls in SkipView: a fetch that got
 * nothing sets it, and the next call clears it and returns without fetching.
 */
#include "shell/watch.h"

#include <cstdio>

#include "common/state.h"
#include "common/url.h"
#include "ui/message.h"
#include "term/terminal.h"
#include "shell/quit.h"

namespace {

std::string AmountText(int64_t bytes)
{
    static const struct {
        int64_t unit;
        const char* name;
    } Units[] = {{1073741824, " GiB"}, {1048576, " MiB"}, {1024, " KiB"}};
    char text[64];
    for (const auto& u : Units) {
        // A unit is used only above its own size: 1024 gives "1024 bytes", 1536 gives "1.50 KiB".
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

void WindowWatch::resolving() { ShowMessage("Resolving...", 0); }
void WindowWatch::connecting(const std::string& address) { ShowMessage(ConnectingText(address), 0); }
void WindowWatch::waiting(const std::string& address) { ShowMessage(WaitingText(address), 0); }
void WindowWatch::proxyLine(const std::string& line) { WriteText("& " + line, true); }
void WindowWatch::progress(int64_t bytes) { ShowProgress(bytes); }

// The other keys pressed meanwhile are dropped.
bool WindowWatch::escapePressed()
{
    bool escape = false;
    // Reads until ReadKey returns an empty string, so an Escape followed by other keys still
    // counts.
    for (std::string key; !(key = ReadKey()).empty();) escape = escape || key == KeyEscape;
    return escape;
}

std::vector<int> WindowWatch::keyboard() { return KeyWakers(); }

void BatchWatch::resolving() { WriteText("Resolving...", true); }
void BatchWatch::connecting(const std::string& address) { WriteText(ConnectingText(address), true); }
void BatchWatch::waiting(const std::string& address) { WriteText(WaitingText(address), true); }
void BatchWatch::proxyLine(const std::string& line) { WriteText("& " + line, true); }

void BatchWatch::requested(const std::string& selector)
{
    WriteText("Downloading \"" + selector + "\"...", true);
    Term->flush();
}

void ShowProgress(int64_t bytes)
{
    // Padded, then cut, to keep the width constant: "[1.50 KiB]" has 10 characters and gets 3
    // blanks, "[1023.99 KiB]" fills all 13.
    std::string field = ("[" + AmountText(bytes) + "]" + std::string(11, ' ')).substr(0, 13);
    ShowMessage("Downloading... " + field, 0);
}

FetchResult FetchForStep(const std::string& locator, const std::string& query, const ByteSink& sink)
{
    if (SkipView) {
        // Cleared at once, so one setting skips one fetch; sink is left untouched.
        SkipView = false;
        return {};
    }
    WindowWatch window;
    BatchWatch batch;
    // The cast gives both arms a common type, as the two watchers are unrelated classes.
    FetchWatch& watch = BatchMode ? static_cast<FetchWatch&>(batch) : window;
    FetchResult result =
        FetchResource(GetUrlPart(locator, "server"), RoundedNumber(GetUrlPart(locator, "port")),
                      GetUrlPart(locator, "selector"), query, watch, sink);
    // Nothing was fetched: the page held stays, and the loop goes back or asks.
    const char* nothing = result.outcome == FetchOutcome::NotResolved ? "ERROR: Failed to resolve host!"
                          : result.outcome == FetchOutcome::NoThread  ? "ERROR: Failed to start a thread!"
                                                                      : nullptr;
    if (nothing) {
        ShowMessage(nothing, 1000);
        HistoryMark = DoNotHistorize;
        SkipView = true;
    }
    // Other outcomes, a transfer cut short among them, go back to the caller to handle.
    if (result.outcome == FetchOutcome::Refused || result.outcome == FetchOutcome::Failed)
        QuitProgram(result.text);
    return result;
}
