// Start-up: the banner, the usage text and the command line.
#pragma once

void PrintBanner();
void PrintUsage();
// Applies the leading arguments left to right; returns only when neither a
// help switch nor --saveto= ended the program.
void ApplyArguments(int argc, char** argv);
