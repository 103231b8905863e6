// The real terminal: keys one at a time without echo, drawing through the
// terminal description named by TERM, or plain text when there is none.
#pragma once
#include "term/terminal.h"

// Takes over standard input and output; the terminal is given back at every
// ending of the program, signals included. Once the keyboard input has
// ended, a wait for a key without limit ends the program with exit code 1.
Terminal* StartTerminal();
