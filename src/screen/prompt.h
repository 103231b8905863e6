// Everything the user types: the address bar prompt, the query and download
// dialogs, and the line input field they share.
#pragma once
#include <string>

// What EditField returns when the user presses Escape.
inline const std::string EscapeText = "\x1b";

std::string EditField(int col, int row, int width, int fg, int bg, std::string initial);
std::string AskForURL(std::string initial);
std::string AskQuery();
std::string AskDownloadFileName();
