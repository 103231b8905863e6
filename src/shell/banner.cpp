#include "shell/banner.h"

#include <string>

#include "common/version.h"
#include "term/terminal.h"

void PrintBanner()
{
    WriteText(std::string(ProgramTitle) + " Copyright (C) 2026 The Tallowmarten developers", true);
}
