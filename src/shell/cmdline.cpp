#include "shell/cmdline.h"

void PrintBanner() {}
void PrintUsage() {}
void ApplyArguments(int, char**) {}
