// The fixed layout of the screen: title line, frame with the address bar,
// work area, status line and scroll bar, in the colours of the theme.
#pragma once
#include <string>
#include <string_view>

extern int ScreenCols, ScreenRows;  // taken at start and after each resize

extern const std::string TooSmallText;

// The colour theme, in its fixed order.
extern int TitleFg, TitleBg, StatusFg, StatusBg, AddressDimFg, AddressFg, AddressBg,
    FrameFg, FrameBg, BoxTextFg, BoxBg, BoxFrameFg, ReaderFg, ReaderBg, SelectedFg,
    SelectedBg, TypeLabelFg, SelectedLabelFg, MenuTextFg, MenuBg, InfoFg, ErrorItemFg,
    DownloadFieldFg, DownloadFieldBg, QueryFieldFg, QueryFieldBg;

// ╔ ═ ╗ ║ ╚ ╝ ↑ ░ ↓
extern const std::string FrameChars[9];

// Writes text from row, col, leaving out every cell that falls off the
// screen, so no drawing can spill or scroll on a small terminal.
void WriteAt(int row, int col, std::string_view text);

std::string RepeatText(std::string_view text, int n);  // "" for n < 1

void UpdateScreenSize();
void InitTheme();
std::string CenterText(std::string_view text, int width);
void DrawScreenFrame();
void ClearWorkArea();
void DrawStatusLine(std::string_view text);
void DrawScrollBar(long long total, int rows, long long first);
