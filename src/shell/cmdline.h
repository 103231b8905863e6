// Start-up: the usage text, the command line, and the mode it leads to.
#pragma once

#include "shell/session.h"

// The banner line, then the usage text.
void PrintUsage();
// Applies the leading arguments left to right to the session; returns only
// when neither a help switch nor --saveto= ended the program. A help switch
// prints the banner and the usage text; --saveto= starts the batch
// download, which writes the banner first.
void ApplyArguments(Session& session, int argc, char** argv);
// Once the arguments are read: standard output that is no terminal takes
// the resource of the locator, as --saveto=- writes it; terminals on both
// sides get the interactive mode. Anything else ends the program with exit
// code 1 and a line on standard error saying why.
[[noreturn]] void RunMode(Session& session);
