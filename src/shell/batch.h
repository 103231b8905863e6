// The --saveto= run: fetch one resource into a file, or to standard output,
// without a screen.
#pragma once
#include <string>

#include "shell/session.h"

// target: the text after "--saveto="; "-" (spaces around it trimmed) is
// standard output, which then holds nothing but the resource, the program's
// lines going to standard error. The proxy settled. Reports in lines from
// then on.
[[noreturn]] void RunBatchDownload(Session& session, const std::string& target);
