// The sixteen colours folded into eight.
#include "term/palette.h"

void FoldToEightColours(int& fg, int& bg)
{
    if (bg < 8) return;
    int text = (bg & 7) | (fg & 8);
    bg = fg & 7;
    fg = text;
}
