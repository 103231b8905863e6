// The shell room: start-up and the command line, the session and its
// navigation loop, the history, quitting, saving, batch mode and the
// reports of a fetch. It may include every room below it and is the only
// one that holds the run's values, decides where the user goes next and
// ends the program.
//
// The run's values: one Session, made at start-up and handed by reference
// to the shell's procedures, which give the rooms below what they need.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "net/byte_array.h"
#include "net/fetch.h"
#include "shell/report.h"

// The most entries History keeps; a push beyond drops the oldest.
constexpr size_t HistoryEntries = 255;

// A change of History: an entry pushed, with the oldest entry it pushed
// out ("" for none), or the entry GoBack took.
struct HistoryChange {
    bool pushed;
    std::string entry;
};

// The page a viewer showed last, and how History has changed since: a
// fetch given up before its connection goes back to it, as if the link had
// not been followed.
struct ShownPage {
    bool any = false;  // a page has been shown since the start
    std::string locator, query;
    std::vector<HistoryChange> since;
};

// What a locator needs before its fetch, asked while the page that leads
// to it was still shown: the words of a search or the file of a download.
struct Prepared {
    std::string locator, words, file;
};

struct Session {
    // Set from the command line: ProxyHost, ProxyPort and ProxyAuth.
    ProxySettings Proxy;

    // The navigation loop's values.
    std::string CurrentURL;  // locator being fetched or shown
    std::string NextURL;     // locator chosen for the next pass
    std::string QueryText;   // search words going with CurrentURL
    std::string SaveToFile;  // target file of the current download
    bool FirstPrompt = true; // no address prompt shown yet

    // The visited locators that Backspace walks back through, newest first.
    // An entry is a locator, or a locator, a TAB and its query words.
    std::deque<std::string> History;
    ShownPage OnScreen;
    Prepared Asked;

    // Set for a --saveto= run: no screen is drawn, and the run reports in
    // plain lines.
    bool BatchMode = false;

    // The page just fetched, shown by the viewers: bytes 1 to FileSize of
    // FileBuffer (net/fetch.h tells how a fetch fills them).
    ByteArray FileBuffer{1024};
    int64_t FileSize = 0;

    std::string_view page() const { return {FileBuffer.data(), size_t(FileSize)}; }
    FetchTarget intoPage() { return {&FileBuffer, &FileSize, {}}; }
    Reporter& report() { return BatchMode ? static_cast<Reporter&>(lines) : window; }

private:
    WindowReport window;
    LineReport lines;
};

// What a pass of the navigation loop decided, for the loop to act on at
// its end.
struct PassDecision {
    std::string next;       // the locator of the next pass
    std::string query;      // the query words that go with it
    bool record = true;     // the page left goes into History, with its words
    bool showHeld = false;  // the next pass shows the page held, fetching nothing
    bool settled = false;   // the step chose the next page itself: no viewer, no recovery
};

// A new page, and the page left recorded.
PassDecision Follow(const std::string& locator);
// The page shown stays, unrecorded: shown again as held, or fetched again.
PassDecision Stay(const Session& session, bool held);
// A step with nothing new to show: the pass goes back or asks, and the
// next one shows the page held. Unrecorded, the page keeps its words.
PassDecision Skipped(const Session& session, bool record);
