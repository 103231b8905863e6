// Start-up: the banner, the usage text and the command line.
#pragma once

#include "shell/session.h"

void PrintBanner();
void PrintUsage();
// Applies the leading arguments left to right to the session; returns only
// when neither a help switch nor --saveto= ended the program.
void ApplyArguments(Session& session, int argc, char** argv);
