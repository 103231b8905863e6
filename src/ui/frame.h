// The fixed layout of the screen: title line, frame with the address bar,
// work area, status line and scroll bar, in the colours of the theme.
#pragma once
#include <string>
#include <string_view>

#include "ui/layout.h"

extern int ScreenCols, ScreenRows;  // taken at start and after each resize

extern const std::string TooSmallText;

// The colour theme: one fixed table, a colour of terminal.h for each role,
// in its fixed order.
inline constexpr int TitleFg = 14, TitleBg = 6, StatusFg = 0, StatusBg = 3,
                     AddressDimFg = 7, AddressFg = 15, AddressBg = 9,
                     FrameFg = 3, FrameBg = 0,
                     BoxTextFg = 14, BoxBg = 4, BoxFrameFg = 0,
                     ReaderFg = 7, ReaderBg = 1,
                     SelectedFg = 15, SelectedBg = 2, TypeLabelFg = 8, SelectedLabelFg = 0,
                     MenuTextFg = 7, MenuBg = 1, InfoFg = 2, ErrorItemFg = 4,
                     DownloadFieldFg = 15, DownloadFieldBg = 12,
                     QueryFieldFg = 15, QueryFieldBg = 12;

// ╔ ═ ╗ ║ ╚ ╝ ↑ ░ ↓
extern const std::string FrameChars[9];

// Writes text from row, col, leaving out every cell that falls off the
// screen, so no drawing can spill or scroll on a small terminal.
void WriteAt(int row, int col, std::string_view text);

std::string RepeatText(std::string_view text, int n);  // "" for n < 1

void UpdateScreenSize();
// The layout of the size taken.
Layout ScreenLayout();
std::string CenterText(std::string_view text, int width);
// The locator the address bar shows from the next drawing of the frame on.
void SetFrameAddress(std::string_view address);
void DrawScreenFrame();
void ClearWorkArea();
void DrawStatusLine(std::string_view text);
void DrawScrollBar(long long total, int rows, long long first);
