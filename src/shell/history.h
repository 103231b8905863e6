// The visited locators that Backspace walks back through, and the program's
// one normal way out.
#pragma once
#include <string>

// Slot 0 is HistoryMark; slots 1 to 255 the entries, newest first. An entry
// is a locator, or a locator, a TAB and its query words.
extern std::string History[256];
inline std::string& HistoryMark = History[0];
inline const std::string DoNotHistorize = "Do not historize";

void PushHistory(const std::string& locator, const std::string& query);
void GoBack();
// Empty message: asks and returns unless the user says yes. Otherwise, and
// after a yes, ends the program.
void QuitProgram(std::string message);
