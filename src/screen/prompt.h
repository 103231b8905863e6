// Everything the user types: the address bar prompt, the query and download
// dialogs, and the line input field they share.
#pragma once
#include <functional>
#include <string>

// What EditField returns when the user presses Escape.
inline const std::string EscapeText = "\x1b";

// Takes the new size after a resize (FollowResize), draws what surrounds a
// field again and gives the field's new column and row.
using FieldRedraw = std::function<void(int& col, int& row)>;

std::string EditField(int col, int row, int width, int fg, int bg, std::string initial,
                      const FieldRedraw& redraw = {});
std::string AskForURL(std::string initial);
std::string AskQuery();
std::string AskDownloadFileName();
