// The key help of the menu browser and the text reader, and the setup notice.
#include "ui/help.h"

#include "ui/message.h"

// Shows the key lists and the setup notice through ShowMessage. DrawMessage draws at most 15
// lines: this list has 13 before wrapping, so little can be added.
static const char MenuHelp[] =
    "Available keys in menu mode:\n"
    "\n"
    "Up/Down: select next/previous link\n"
    "Home/End: Jump to the start/end of the menu\n"
    "Enter: follow the selected link\n"
    "BackSpc: Go back in history\n"
    "TAB: Enter a new URL\n"
    "F1: Display this help screen\n"
    "F5: Refresh current ressource\n"
    "F10: Setup (not yet implemented)\n"
    "Esc: Quit Tallowmarten\n"
    "\n"
    "Press any key...";

static const char ReaderHelp[] =
    "Available keys in text reader mode:\n"
    "\n"
    "Up/Down: Scroll the text up/down\n"
    "PgUp/PgDown: Scroll whole page of text\n"
    "Home/End: Jump to the start/end of the file\n"
    "BackSpc: Go back in history\n"
    "TAB: Enter a new URL\n"
    "F1: Display this help screen\n"
    "F5: Refresh current file\n"
    "Esc: Quit Tallowmarten\n"
    "\n"
    "Press any key...";

// With -1 the text goes through AskInMessage, so the help is drawn again at a resize.
void ShowHelp(HelpMode mode) { ShowMessage(mode == HelpMode::Menu ? MenuHelp : ReaderHelp, -1); }

// Returns after 2000 ms without a key; ShowMessage then discards whatever was typed meanwhile.
void ShowSetupNotice() { ShowMessage("Setup menu not implemented yet! Sorry.", 2000); }
