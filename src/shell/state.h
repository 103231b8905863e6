// The program-wide values of a run: set by the command line and the
// navigation loop, read and written by the operations beneath them.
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
