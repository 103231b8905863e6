// The program's sixteen colours on a terminal that shows only eight. May
// include nothing.
#pragma once

// Eight colours fold each bright colour into its dark half; a bright
// foreground stays apart by being bold, but a bright background would take
// the colour of what stands beside it (a field in its box, the address bar
// over the page). Such a pair is shown in reverse: the text's colour as
// the background, the background's as the text, a bright text still bright.
// Colours as in terminal.h, 0-15.
void FoldToEightColours(int& fg, int& bg);
