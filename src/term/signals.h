// The program's signals. One that ends the program gives the terminal back
// first (the keyboard's settings, the reset text), Ctrl-Z stops it the same
// way, and a resize or a continue only sets a flag and wakes the wait for a
// key through a pipe: no handler does more.
#pragma once
#include <cstddef>
#include <string>

void InstallSignalHandlers();

// The keyboard one key at a time without echo, until given back at the end;
// after a stop it is taken again.
void TakeKeyboard();
void RetakeKeyboard();
void GiveKeyboardBack();

// True once for each resize, each continue after a stop.
bool TakeResized();
bool TakeContinued();
// Readable once a handler has set a flag; DrainWake empties it.
int WakeFd();
void DrainWake();

// What a handler writes to give the screen back: the first short_length
// bytes of text (attributes off, cursor shown), and all of it once the
// screen is addressed (the whole screen scrolling, a fresh bottom line).
void SetResetText(const std::string& text, size_t short_length);
std::string ShortResetText();
void SetScreenAddressed(bool addressed);
