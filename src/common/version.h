// The program's name with its version, as the title line, the banner and the
// proxy request show it. The build gives the version (TM_VERSION).
#pragma once

#ifndef TM_VERSION
#error "TM_VERSION is given by the build"
#endif

inline constexpr char ProgramTitle[] = "Tallowmarten v" TM_VERSION;
