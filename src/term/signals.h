// The program's signals. One that ends the program gives the terminal back
// first (the keyboard's settings, the reset text), Ctrl-Z stops it the same
// way, and a resize or a continue only sets a flag and wakes the wait for a
// key through a pipe: no handler does more. The clock (common/clock) is
// told of each stop and continue, so that stopped time is no time waited.
#pragma once
#include <cstddef>
#include <string>

void InstallSignalHandlers();
// Run first by the handler of a signal that ends the program, so what is
// under way can leave nothing behind: async-signal-safe only. One at a
// time; nullptr takes it away.
void OnFatalSignal(void (*hook)());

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
