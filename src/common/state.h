// The common room: the program-wide values, locators (url.h) and the clock
// (clock.h). It includes no other room; every room may include it.
//
// The program-wide values of a run. Each is written by the room that owns
// it (the command line, the navigation loop, the history) and may be read
// by the rooms beneath.
#pragma once
#include <string>

// Set from the command line.
extern std::string ProxyHost;  // empty: no proxy
extern int ProxyPort;          // 0: not given
extern std::string ProxyAuth;  // login:password, empty: no credentials

// The navigation loop's values.
extern std::string CurrentURL;  // locator being fetched or shown
extern std::string NextURL;     // locator chosen for the next pass
extern std::string QueryText;   // search words going with CurrentURL
extern bool SkipView;           // the step had nothing new to show
extern std::string SaveToFile;  // target file of the current download
extern bool FirstPrompt;        // no address prompt shown yet

// Set for a --saveto= run: messages become plain lines, no screen is drawn.
extern bool BatchMode;

// The visited locators that Backspace walks back through. Slot 0 is
// HistoryMark; slots 1 to 255 the entries, newest first. An entry is a
// locator, or a locator, a TAB and its query words.
extern std::string History[256];
inline std::string& HistoryMark = History[0];
inline const std::string DoNotHistorize = "Do not historize";
