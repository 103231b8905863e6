// The real terminal: keys one at a time without echo, drawing through the
// terminal description named by TERM, or plain lines when there is none.
#pragma once
#include "term/terminal.h"

// Takes over standard input and output; the terminal is given back at every
// ending of the program, signals included. Once the keyboard input has
// ended, a wait for a key without limit calls keyboard_lost, which is to
// end the program: no key will ever come.
Terminal* StartTerminal(void (*keyboard_lost)());
